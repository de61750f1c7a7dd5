// SPDX-License-Identifier: GPL-3.0-or-later
#include "reboot_wait.h"

#include <chrono>
#include <memory>

#include "cli/line_wait.h"
#include "cli/stop_request.h"
#include "cli/line_clock.h"
#include "cli/transfer_line.h"

namespace morvane {

namespace {

// One check a second: the answer to one is due long before the next.
constexpr std::uint32_t ATTEMPT_MS = 1000;

std::uint32_t MsSince(LineClock::time_point start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(LineClock::now() - start).count());
}

}  // namespace

RebootWaitOutcome WaitForRestart(const PortTarget& target, std::uint32_t quietMs, std::uint32_t limitMs) {
  RebootWaitOutcome outcome;
  // While it saves, the receiver is left alone: nothing is sent, the port is not even open.
  if (!PauseUnlessStopped(quietMs)) {
    outcome.end = RebootWaitEnd::Stopped;
    return outcome;
  }
  const std::unique_ptr<TransferLine> line = MakeTransferLine();
  TransferLine& channel = *line;
  if (!channel.OpenForExchange(target.device)) {
    outcome.end = RebootWaitEnd::PortFailed;
    outcome.message = channel.OpenFailureText(target);
    return outcome;
  }
  const auto start = LineClock::now();
  for (;;) {
    if (StopRequested()) {
      outcome.end = RebootWaitEnd::Stopped;
      return outcome;
    }
    const auto attemptStart = LineClock::now();
    channel.SendCommand(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0);
    ++outcome.attempts;
    std::uint32_t waitedMs = 0;
    const WaitOutcome waited = AwaitBytes(channel, FRAME_SIZE, ATTEMPT_MS, waitedMs);
    if (waited == WaitOutcome::Stopped) {
      outcome.end = RebootWaitEnd::Stopped;
      return outcome;
    }
    if (waited == WaitOutcome::Arrived) {
      FrameBytes reply{};
      const bool one = channel.BytesWaiting() == FRAME_SIZE;
      if (one && channel.Read(reply.data(), FRAME_SIZE) == FRAME_SIZE && reply == PLAIN_ACK.Bytes()) {
        outcome.end = RebootWaitEnd::Answered;
        return outcome;
      }
      // A booting receiver may say other things first: let it finish, then ask again.
      if (!DrainUntilQuiet(channel)) {
        outcome.end = RebootWaitEnd::Stopped;
        return outcome;
      }
    }
    if (MsSince(start) >= limitMs) {
      outcome.end = RebootWaitEnd::TimedOut;
      return outcome;
    }
    const std::uint32_t spent = MsSince(attemptStart);
    if (spent < ATTEMPT_MS && !PauseUnlessStopped(ATTEMPT_MS - spent)) {
      outcome.end = RebootWaitEnd::Stopped;
      return outcome;
    }
  }
}

}  // namespace morvane
