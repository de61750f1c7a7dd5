// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminal_style.h"

#include <string_view>

namespace morvane {

// An unset TERM counts as able to take escape codes; only "dumb" turns them off on a terminal.
bool EscapeCodesWanted(bool isTerminal, const char* term) {
  return isTerminal && !(term != nullptr && std::string_view(term) == "dumb");
}

// Colour also needs `noColour` to be unset or empty; any non-empty value turns it off.
bool ColourWanted(bool isTerminal, const char* term, const char* noColour) {
  return EscapeCodesWanted(isTerminal, term) && (noColour == nullptr || *noColour == '\0');
}

}  // namespace morvane
