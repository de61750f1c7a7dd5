// morvane-cli: the receiver's software from a terminal or a script.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  InstallStopHandlers();
  IgnoreClosedPipes();
  std::ios::sync_with_stdio(false);
  PrepareStandardStreams();
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return RunCli(static_cast<int>(pointers.size()), pointers.data(),
                OutputStreams{std::cout, std::cerr, StandardErrorIsTerminal()});
}
