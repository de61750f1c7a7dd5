// SPDX-License-Identifier: GPL-3.0-or-later
// read: each receiver's software into a file, or to standard output.

#include "cli/commands.h"
#include "cli/port_runner.h"
#include "cli/terminal.h"
#include "command_support.h"
#include "port_recorder.h"
#include "image_files.h"

namespace morvane {

// The order matters. --json together with "-" is refused because both would write standard output.
// Destinations are checked before any port is opened. Standard streams are switched only when the
// image goes to standard output.
int RunRead(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports);
  const std::string& file = request.files.front();
  if (file == STANDARD_STREAM && request.output == OutputMode::Json) {
    FailUsage("--json writes to standard output: the image cannot go there too.");
  }
  CheckDestinations(file, targets, request.force, "FILE");
  if (file == STANDARD_STREAM) UseBinaryStandardStreams();
  auto output = MakeOutput(request.output, streams);
  PortRecorder recorder(request, streams.err, targets, "read", file, {}, true);
  const auto results = RunOnPorts(targets, [&](const PortTarget& target, Output& out) {
    // With "-" every port writes to streams.out under the same name. Otherwise each target gets
    // its own path from PortFile.
    return ReadToFile(target, out, file == STANDARD_STREAM ? file : PortFile(file, target), "read", request.force,
                      streams.out);
  }, *output, &recorder);
  // The per-port results are folded into the one exit code the process returns.
  return CombinedExitCode(results);
}

}  // namespace morvane
