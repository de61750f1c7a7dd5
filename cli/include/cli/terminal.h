// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the CLI asks of the platform about its streams (terminal_unix.cpp here).

#include <string>
#include <vector>

namespace morvane {

bool StandardErrorIsTerminal();
// The width of the terminal on standard error now (it follows a resize); 0 when unknown.
int TerminalColumns();
// Standard input and output carry an image's bytes as they are ("read -", "upgrade -"):
// no line-end translation on Windows.
void UseBinaryStandardStreams();
// The command line in UTF-8, whatever the system's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard output and error take UTF-8 text with "\n" line ends and show it
// with the platform's own, each line end once.
void PrepareStandardStreams();

}  // namespace morvane
