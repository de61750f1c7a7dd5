// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names from outside (ports, files, processes, USB product strings) may hold
// escape codes or bytes that are no UTF-8: every message that carries one
// passes it through here before it can reach a terminal.

#include <string>
#include <string_view>

namespace morvane {

// `text` with every control character written out: C0 bytes and DEL as
// \xNN, C1 characters as \u00NN, and each byte that is no UTF-8 as \xNN.
// Valid UTF-8 passes. For one name or one field of a table.
std::string TerminalText(std::string_view text);
// The same for a message of several lines: "\n" and "\r\n" stay line breaks.
std::string TerminalLines(std::string_view text);

}  // namespace morvane
