// morvane-cli: the receiver's software from a terminal or a script.

#include <iostream>

#include "cli/cli.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  InstallStopHandlers();
  IgnoreClosedPipes();
  std::ios::sync_with_stdio(false);
  return RunCli(argc, argv, OutputStreams{std::cout, std::cerr, StandardErrorIsTerminal()});
}
