#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/exit_codes.h"

int RunCli(int argc, const char* const* argv, OutputStreams streams) {
  int exitCode = EXIT_OK;
  const std::optional<CliRequest> request = ParseArguments(argc, argv, streams.out, streams.err, exitCode);
  if (!request) return exitCode;
  switch (request->command) {
    case CliCommand::Ports: return RunPorts(*request, streams);
    case CliCommand::Connect: return RunConnect(*request, streams);
    case CliCommand::Read: return RunRead(*request, streams);
    case CliCommand::Verify: return RunVerify(*request, streams);
    case CliCommand::Upgrade: return RunUpgrade(*request, streams);
    case CliCommand::Info: return RunInfo(*request, streams);
    case CliCommand::Key: return RunKey(*request, streams);
  }
  return EXIT_USAGE;
}
