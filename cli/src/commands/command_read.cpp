// SPDX-License-Identifier: GPL-3.0-or-later
// read: each receiver's software into a file, or to standard output.

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/exit_codes.h"
#include "cli/port_runner.h"
#include "cli/terminal.h"
#include "ports/port_recorder.h"
#include "command_line/early_failure.h"
#include "ports/requested_ports.h"
#include "ports/port_files.h"
#include "rom_files/read_to_file.h"
#include "rom_files/image_input.h"
#include "service/receiver_wait.h"
#include "ports/wait_first.h"

namespace morvane {

int RunRead(const CliRequest& request, OutputStreams streams) {
  // Each resolved port gets its own call of the lambda below, and the results come back together
  // at the end.
  const auto targets = ResolvePorts(request.ports, request.devices);
  const std::string& file = request.files.front();
  // JSON events go to standard output, so "-" with --json would put the image bytes and the events
  // in the same stream.
  if (file == STANDARD_STREAM && request.output == OutputMode::Json) {
    FailUsage("--json writes to standard output: the image cannot go there too.");
  }
  // As compressors do: a megabyte of binary would leave the terminal unusable.
  if (file == STANDARD_STREAM && streams.outIsTerminal) {
    FailEarly(EXIT_USAGE,
              "standard output is a terminal, and the image is binary: give a file name, or send it through a "
              "pipe (morvane-cli read - -p PORT | gzip > rom.bin.gz).");
  }
  // The destination is checked here, before standard output is switched to binary and before any
  // port is opened.
  CheckDestinations(file, targets, request.force, "FILE");
  // Binary mode is set before any byte of the image is written.
  if (file == STANDARD_STREAM) UseBinaryStandardStreams();
  auto output = MakeOutput(request.output, streams);
  PortRecorder recorder(request, streams.err, targets, "read", file, {}, true);
  const auto results = RunOnPorts(targets, "read", WaitFirst(request, "read", [&](const PortTarget& target, Output& out) {
    // With "-" every port writes to the same stream. Otherwise PortFile gives each port its own
    // file name derived from FILE.
    return ReadToFile(target, out, file == STANDARD_STREAM ? file : PortFile(file, target), "read", request.force,
                      streams.out);
  }), *output, &recorder);
  // One exit code for the whole run, made from the results of all the ports.
  return CombinedExitCode(results);
}

}  // namespace morvane
