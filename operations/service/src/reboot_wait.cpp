// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/reboot_wait.h"

#include <chrono>

#include "service/line_clock.h"
#include "service/line_wait.h"
#include "service/receiver_look.h"
#include "service/stop_request.h"

namespace morvane {

namespace {

using Clock = LineClock;

// One check a second: the answer to one is due long before the next.
constexpr std::uint32_t ATTEMPT_MS = RESTART_CHECK.answer.answerMs;

std::uint32_t MsSince(Clock::time_point start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

RebootWaitOutcome WaitForRestart(const PortTarget& target, std::uint32_t quietMs, std::uint32_t limitMs) {
  RebootWaitOutcome outcome;
  // While it saves, the receiver is left alone: nothing is sent, the port is not even open.
  if (!PauseUnlessStopped(quietMs)) {
    outcome.end = RebootWaitEnd::Stopped;
    return outcome;
  }
  // The device the upgrade wrote, opened once: a port that will not open ends the wait.
  ReceiverLook look(target, LookDevice::AsGiven);
  if (!look.Open(outcome.message)) {
    outcome.end = RebootWaitEnd::PortFailed;
    return outcome;
  }
  outcome.message.clear();
  const auto start = Clock::now();
  for (;;) {
    const auto attemptStart = Clock::now();
    ++outcome.attempts;
    std::string failure;
    switch (look.Look(RESTART_CHECK, failure)) {
      case Sighting::Answered: outcome.end = RebootWaitEnd::Answered; return outcome;
      case Sighting::Stopped: outcome.end = RebootWaitEnd::Stopped; return outcome;
      case Sighting::Other:
        // A booting receiver may say other things first: let it finish, then ask again.
        if (!look.DrainUntilQuiet()) {
          outcome.end = RebootWaitEnd::Stopped;
          return outcome;
        }
        break;
      case Sighting::Silent:
      case Sighting::Absent:
      case Sighting::Lost:
      case Sighting::Unusable: break;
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
