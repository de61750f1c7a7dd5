// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "cli/stop_request.h"
#include "command_line/early_failure.h"
#include "terminal/write_failure.h"

namespace morvane {

namespace {

// What a command line that did not parse asked for: --json before "--", and its command.
void Guess(int argc, const char* const* argv, bool& json, std::string& command) {
  // Only the arguments after the program name are scanned, and the scan stops at "--", so a bench
  // job's own words count neither as --json nor as the command. The first word FindCommand knows
  // becomes the command; later ones are ignored.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--json") json = true;
    if (command.empty() && FindCommand(arg) != nullptr) command = arg;
  }
}

void ReportFailure(OutputStreams streams, bool json, const std::string& operation, int exitCode,
                   const std::string& message) {
  // The message always goes to standard error. With --json, standard output also gets a failure
  // object, so a reader of either stream learns of the failure.
  streams.err << "morvane-cli: " << TerminalLines(message) << "\n" << std::flush;
  if (json) streams.out << JsonFailure(operation, exitCode, message) << std::flush;
}

}  // namespace

int RunCommand(const CliRequest& request, OutputStreams streams) { return RowOf(request.command).run(request, streams); }

int RunCli(int argc, const char* const* argv, OutputStreams streams) {
  int exitCode = EXIT_OK;
  std::ostringstream parseErrors;
  // When parsing gives no request and wrote no error text, nothing more is reported, and the exit
  // code stays as the parser set it.
  const std::optional<CliRequest> request = ParseArguments(argc, argv, streams.out, parseErrors, exitCode);
  if (!request) {
    std::string message = parseErrors.str();
    if (!message.empty()) {
      bool json = false;
      std::string command;
      Guess(argc, argv, json, command);
      streams.err << TerminalLines(message) << std::flush;
      if (json) {
        // A bare command line got the whole usage on standard error; the object says it in a line.
        message = message.rfind("morvane-cli: ", 0) == 0 ? message.substr(13)
                                                          : UsageText("a command is required.");
        while (!message.empty() && message.back() == '\n') message.pop_back();
        // The 13 characters cut above are the length of "morvane-cli: ". A message without that
        // prefix is replaced by a one-line usage text, and trailing newlines are dropped so the
        // object holds one line.
        streams.out << JsonFailure(command, exitCode, message) << std::flush;
      }
    }
  } else {
    const bool json = request->output == OutputMode::Json;
    try {
      exitCode = RunCommand(*request, streams);
    } catch (const EarlyFailure& failure) {
      // An EarlyFailure thrown by the command becomes the exit code StopExitCode gives for it. It
      // is reported on both streams under the command's name.
      exitCode = StopExitCode(failure.exitCode);
      ReportFailure(streams, json, CommandName(request->command), exitCode, failure.message);
    }
  }
  // Data that never reached standard output (a full disk, a closed pipe) is a failure.
  errno = 0;
  // errno was cleared just before, so a nonzero value read after this flush belongs to it. The
  // reason is added only when there is one.
  streams.out.flush();
  if (!streams.out && !WriteFailureReported(streams.out)) {
    const int error = errno;
    streams.err << "morvane-cli: cannot write standard output"
                << (error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string()) << "\n"
                << std::flush;
  }
  // A failed standard output only replaces a success; an earlier failure code is kept.
  if (!streams.out && exitCode == EXIT_OK) exitCode = EXIT_FILE;
  return exitCode;
}

}  // namespace morvane
