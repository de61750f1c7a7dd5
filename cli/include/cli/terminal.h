// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the CLI asks of the platform about its streams (terminal_unix.cpp here).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// A terminal that takes the progress bars' escape codes: on Windows a console
// whose virtual-terminal processing is on (PrepareStandardStreams switches it on).
bool StandardErrorIsTerminal();
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();
enum class InputRead { Complete, Failed, Stopped };
// Standard input to its end, or its first `limit` bytes and one more (which
// shows it is too long). A stop request ends the wait for more (Stopped);
// Failed leaves the system's reason in `reason`.
InputRead ReadStandardInput(std::vector<std::uint8_t>& bytes, std::size_t limit, std::string& reason);
// The width of the terminal on standard error now (it follows a resize); 0 when unknown.
int TerminalColumns();
// Standard input and output carry an image's bytes as they are ("read -", "upgrade -"):
// no line-end translation on Windows.
void UseBinaryStandardStreams();
// The command line in UTF-8, whatever the system's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Standard output and error take UTF-8 text with "\n" line ends and show it
// with the platform's own, each line end once; on Windows a console gets it as
// UTF-16, and is left as it was found when the program ends.
void PrepareStandardStreams();

}  // namespace morvane
