// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/receiver_wait.h"

#include <chrono>
#include <memory>

#include "service/escaped_text.h"
#include "service/line_clock.h"
#include "service/line_wait.h"
#include "service/receiver_look.h"

namespace morvane {

namespace {

using Clock = LineClock;

// How long one check waits for the acknowledgement, and how often an absent
// device is looked for again.
constexpr std::uint32_t ANSWER_MS = PRESENCE_CHECK.answer.answerMs;
constexpr std::uint32_t ABSENT_POLL_MS = 500;
}  // namespace

struct ReturnWatch::Line {
  explicit Line(const PortTarget& target) : look(target, LookDevice::ByComNumber) {}
  ReceiverLook look;
};

ReturnWatch::ReturnWatch(PortTarget target) : target_(std::move(target)), line_(std::make_unique<Line>(target_)) {}
ReturnWatch::~ReturnWatch() = default;

ReceiverWaitOutcome ReturnWatch::Check() {
  std::string failure;
  switch (line_->look.Look(RETURN_CHECK, failure)) {
    case Sighting::Answered: return {ReceiverPresence::Answered, {}, line_->look.Device()};
    case Sighting::Unusable:
      Clock::sleep_for(std::chrono::milliseconds(ANSWER_MS));
      return {ReceiverPresence::PortFailed, failure, {}};
    case Sighting::Absent:
      Clock::sleep_for(std::chrono::milliseconds(ABSENT_POLL_MS));
      return {ReceiverPresence::TimedOut, {}, {}};
    case Sighting::Silent:
    case Sighting::Other:
    case Sighting::Lost:
    case Sighting::Stopped: break;
  }
  return {ReceiverPresence::TimedOut, {}, {}};
}

std::string WaitingText(const PortTarget& target) {
  return "waiting for the receiver on " + target.label + " (power it on)";
}

std::string MissingAdapterText(const PortTarget& target) {
  const std::string device = LookedUpDevice(target);
  // A path is named by its label already; a Com number or a by-id name shows where it leads.
  const std::string named = device.empty() || device == target.label ? "" : " " + TerminalText(device);
  return "waiting on " + TerminalText(target.label) + ": the adapter" + named + " is missing (plug it in)";
}

ReceiverWaitOutcome WaitForReceiver(const PortTarget& target, std::optional<double> limitSeconds,
                                    const std::function<void(const std::string&)>& waiting) {
  const auto start = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  ReceiverLook look(target, LookDevice::ByComNumber);
  std::string told;
  for (;;) {
    std::string failure;
    const Sighting seen = look.Look(PRESENCE_CHECK, failure);
    switch (seen) {
      case Sighting::Answered: return {ReceiverPresence::Answered, {}, look.Device()};
      case Sighting::Stopped: return {ReceiverPresence::Stopped, {}, {}};
      case Sighting::Unusable: return {ReceiverPresence::PortFailed, failure, {}};
      case Sighting::Absent:
      case Sighting::Lost:
      case Sighting::Silent:
      case Sighting::Other: break;
    }
    const bool away = seen == Sighting::Absent || seen == Sighting::Lost;
    // Told again only when it changes: the adapter plugged in, or pulled out again.
    // A write that failed on a device still there is no missing adapter.
    const std::string now =
        away && LookedUpDeviceMissing(target) ? MissingAdapterText(target) : WaitingText(target);
    if (now != told && waiting) waiting(now);
    told = now;
    if (limitSeconds && elapsed() >= *limitSeconds) return {ReceiverPresence::TimedOut, {}, {}};
    // A silent check took its second already; an absent device is looked for twice a second.
    if (away && !PauseUnlessStopped(ABSENT_POLL_MS)) return {ReceiverPresence::Stopped, {}, {}};
  }
}

PortTarget AnsweredTarget(const PortTarget& target, const ReceiverWaitOutcome& answered) {
  if (answered.device.empty()) return target;
  return PortTarget{target.label, answered.device, target.comNumber};
}

bool WaitUntilGone(const PortTarget& target) {
  ReceiverLook look(target, LookDevice::ByComNumber);
  int unanswered = 0;
  for (;;) {
    std::string failure;
    switch (look.Look(PRESENCE_CHECK, failure)) {
      case Sighting::Stopped: return false;
      case Sighting::Absent:
      case Sighting::Lost: return true;
      case Sighting::Answered:
        unanswered = 0;
        if (!PauseUnlessStopped(ANSWER_MS)) return false;
        break;
      case Sighting::Silent:
      case Sighting::Other:
      case Sighting::Unusable:
        if (++unanswered >= 2) return true;
        break;
    }
  }
}

}  // namespace morvane
