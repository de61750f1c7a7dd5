// SPDX-License-Identifier: GPL-3.0-or-later
// connect: whether each receiver answers.

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/exit_codes.h"
#include "cli/port_runner.h"
#include "ports/port_recorder.h"
#include "service/receiver_wait.h"
#include "ports/wait_first.h"
#include "link/receiver_channel.h"
#include "service/command_start.h"
#include "service/connection_check.h"
#include "service/transfer_line.h"
#include "operations/exchange_texts.h"
#include "ports/requested_ports.h"

namespace morvane {

// Resolves the ports, then runs the check on each port through WaitFirst. The PortRecorder logs
// each port's outcome, and the per-port results are folded into one exit code.
int RunConnect(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports, request.devices);
  auto output = MakeOutput(request.output, streams);
  PortRecorder recorder(request, streams.err, targets, "connect");
  const auto results = RunOnPorts(targets, "connect", WaitFirst(request, "connect", [](const PortTarget& target, Output&) {
    ReceiverChannel channel;
    ChannelLine line(channel);
    // Anything short of Sent means the command never reached the line. That counts as a port
    // failure, worded from the channel's own error.
    if (OpenAndStart(line, target.device, CMD_CONNECT) != Start::Sent) {
      return MakeResult("connect", EXIT_PORT, OpenFailureText(target, channel));
    }
    // CMD_STOP has gone out when this fails.
    if (AwaitAcknowledge(line, CONNECT_ANSWER) != CheckAnswer::Answered) {
      // ACKNOWLEDGE_WAIT_MS / 1000 is integer division, so any part second is dropped: a 2500 ms
      // wait would read "2 s".
      return MakeResult("connect", EXIT_RECEIVER,
                        std::string(MSG_NO_ANSWER) + " (the receiver did not acknowledge the connect command within " +
                            std::to_string(ReceiverChannel::ACKNOWLEDGE_WAIT_MS / 1000) + " s)");
    }
    return MakeResult("connect", EXIT_OK, MSG_CONNECT_OK);
  }), *output, &recorder);
  // All ports' outcomes are folded into the one code the process exits with.
  return CombinedExitCode(results);
}

}  // namespace morvane
