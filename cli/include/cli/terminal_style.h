// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a stream gets escape codes (lines redrawn in place) and colour:
// decided once, here, from what the stream is and the environment.

namespace morvane {

// A terminal, and not TERM=dumb (which takes no escape codes at all).
bool EscapeCodesWanted(bool isTerminal, const char* term);
// As above, and NO_COLOR unset or empty: the words carry the meaning, colour
// only helps to see them from further away.
bool ColourWanted(bool isTerminal, const char* term, const char* noColour);

}  // namespace morvane
