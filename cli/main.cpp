// morvane-cli: the receiver's software from a terminal or a script.

#include <iostream>

#include "cli/cli.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "startup/write_signals.h"

int main(int argc, char** argv) {
  IgnoreWriteSignals();
  InstallStopHandlers();
  std::ios::sync_with_stdio(false);
  return StopExitCode(RunCli(argc, argv, OutputStreams{std::cout, std::cerr, StandardErrorIsTerminal()}));
}
