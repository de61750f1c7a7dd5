// SPDX-License-Identifier: GPL-3.0-or-later
// morvane-cli: the receiver's software from a terminal or a script.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "cli/terminal_style.h"
#include "startup/write_signals.h"

using namespace morvane;

int main(int argc, char** argv) {
  IgnoreWriteSignals();
  InstallStopHandlers();
  std::ios::sync_with_stdio(false);
  PrepareStandardStreams();
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  // A dumb terminal takes no escape codes: it gets the plain lines a log gets.
  const char* term = std::getenv("TERM");
  const bool errTerminal = StandardErrorIsTerminal();
  OutputStreams streams{std::cout, std::cerr, EscapeCodesWanted(errTerminal, term), TerminalColumns,
                        StandardOutputIsTerminal()};
  streams.errColour = ColourWanted(errTerminal, term, std::getenv("NO_COLOR"));
  return StopExitCode(RunCli(static_cast<int>(pointers.size()), pointers.data(), streams));
}
