// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver_wait.h"

#include <chrono>
#include <memory>
#include <cmath>

#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "cli/line_wait.h"
#include "cli/stop_request.h"
#include "read_to_file.h"
#include "image_input.h"
#include "cli/line_clock.h"
#include "link/port_list.h"
#include "cli/transfer_line.h"
#include "link/serial_port.h"
#include "operations/exchange_texts.h"

namespace morvane {

namespace {

using Clock = LineClock;

// How long one check waits for the acknowledgement, and how often an absent
// device is looked for again.
constexpr std::uint32_t ANSWER_MS = 1000;
constexpr std::uint32_t ABSENT_POLL_MS = 500;

enum class Check { Answered, Silent, Absent, Unusable, Stopped };

// COM n is looked up anew each time: an adapter plugged in late gets its number then.
std::string DeviceOf(const PortTarget& target) {
  return target.comNumber != 0 ? SerialPort::DeviceName(target.comNumber) : target.device;
}

// Whether the port's device is not there now (nor, for a Com number, any device).
bool DeviceMissing(const PortTarget& target) {
  const std::string device = DeviceBehind(DeviceOf(target));
  return device.empty() || ProbePort(device).state == PortState::NO_DEVICE;
}

// The port while it is open, and the device it was opened at.
struct OpenLine {
  std::unique_ptr<TransferLine> line;
  std::string device;
  explicit operator bool() const { return static_cast<bool>(line); }
  void reset() { line.reset(); }
};

// Opens the port unless it is open. Absent when there is no device to open.
Check OpenIfClosed(OpenLine& line, const PortTarget& target, std::string& failure) {
  if (line) return Check::Silent;
  const std::string device = DeviceBehind(DeviceOf(target));
  if (device.empty()) return Check::Absent;
  std::unique_ptr<TransferLine> fresh = MakeTransferLine();
  if (fresh->OpenForExchange(device)) {
    line.line = std::move(fresh);
    line.device = device;
    return Check::Silent;
  }
  // The open's own reason counts: a device that appears just after it (its
  // link made as a receiver is switched on) is no port that cannot be used.
  if (fresh->DeviceWasMissing() || ProbePort(device).state == PortState::NO_DEVICE) return Check::Absent;
  PortTarget named = target;
  named.device = device;
  failure = fresh->OpenFailureText(named);
  return Check::Unusable;
}

// One connection check on an open port: the command, then one acknowledgement
// frame within ANSWER_MS. A port whose device went away is closed again.
Check CheckOnce(OpenLine& line) {
  TransferLine& channel = *line.line;
  if (!DrainUntilQuiet(channel)) return Check::Stopped;
  const FrameBytes command = MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0).Bytes();
  if (channel.Write(command.data(), static_cast<std::uint32_t>(command.size())) != command.size()) {
    line.reset();
    return Check::Absent;
  }
  std::uint32_t waited = 0;
  const WaitOutcome outcome = AwaitBytes(channel, FRAME_SIZE, ANSWER_MS, waited);
  if (outcome == WaitOutcome::Stopped) return Check::Stopped;
  if (outcome == WaitOutcome::Arrived && channel.BytesWaiting() == FRAME_SIZE) {
    FrameBytes reply{};
    if (channel.Read(reply.data(), FRAME_SIZE) == FRAME_SIZE && reply == PLAIN_ACK.Bytes()) return Check::Answered;
  }
  // As after a connect that went unanswered: whatever the receiver began, it ends.
  channel.SendCommand(CMD_STOP, FRAME_KIND_COMMAND, 0x00, 0x00);
  return Check::Silent;
}

// Opens if need be and checks once; the port stays open while the device is there.
Check Attempt(OpenLine& channel, const PortTarget& target, std::string& failure) {
  if (StopRequested()) return Check::Stopped;
  const Check opened = OpenIfClosed(channel, target, failure);
  if (opened != Check::Silent) return opened;
  if (StopRequested()) return Check::Stopped;
  return CheckOnce(channel);
}

// A check as CheckOnce makes it, with no stop request heeded.
Check CheckRegardless(OpenLine& line) {
  TransferLine& channel = *line.line;
  std::uint8_t dropped[256];
  while (channel.BytesWaiting() > 0 && channel.Read(dropped, sizeof dropped) > 0) {
  }
  const FrameBytes command = MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0).Bytes();
  if (channel.Write(command.data(), static_cast<std::uint32_t>(command.size())) != command.size()) {
    line.reset();
    return Check::Absent;
  }
  const auto start = Clock::now();
  if (channel.WaitForBytes(FRAME_SIZE, ANSWER_MS) && channel.BytesWaiting() == FRAME_SIZE) {
    FrameBytes reply{};
    if (channel.Read(reply.data(), FRAME_SIZE) == FRAME_SIZE && reply == PLAIN_ACK.Bytes()) return Check::Answered;
  }
  channel.SendCommand(CMD_STOP, FRAME_KIND_COMMAND, 0x00, 0x00);
  // A reply that came too soon or was something else: the second is waited out all the same.
  const auto spent = Clock::now() - start;
  if (spent < std::chrono::milliseconds(ANSWER_MS)) Clock::sleep_for(std::chrono::milliseconds(ANSWER_MS) - spent);
  return Check::Silent;
}

}  // namespace

struct ReturnWatch::Line {
  OpenLine open;
};

ReturnWatch::ReturnWatch(PortTarget target) : target_(std::move(target)), line_(std::make_unique<Line>()) {}
ReturnWatch::~ReturnWatch() = default;

ReceiverWaitOutcome ReturnWatch::Check() {
  std::string failure;
  const morvane::Check opened = OpenIfClosed(line_->open, target_, failure);
  if (opened == morvane::Check::Unusable) {
    Clock::sleep_for(std::chrono::milliseconds(ANSWER_MS));
    return {ReceiverPresence::PortFailed, failure, {}};
  }
  if (opened == morvane::Check::Absent) {
    Clock::sleep_for(std::chrono::milliseconds(ABSENT_POLL_MS));
    return {ReceiverPresence::TimedOut, {}, {}};
  }
  if (CheckRegardless(line_->open) == morvane::Check::Answered) {
    return {ReceiverPresence::Answered, {}, line_->open.device};
  }
  return {ReceiverPresence::TimedOut, {}, {}};
}

std::string WaitingText(const PortTarget& target) {
  return "waiting for the receiver on " + target.label + " (power it on)";
}

std::string MissingAdapterText(const PortTarget& target) {
  const std::string device = DeviceOf(target);
  // A path is named by its label already; a Com number or a by-id name shows where it leads.
  const std::string named = device.empty() || device == target.label ? "" : " " + TerminalText(device);
  return "waiting on " + TerminalText(target.label) + ": the adapter" + named + " is missing (plug it in)";
}

ReceiverWaitOutcome WaitForReceiver(const PortTarget& target, std::optional<double> limitSeconds,
                                    const std::function<void(const std::string&)>& waiting) {
  const auto start = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  OpenLine channel;
  std::string told;
  for (;;) {
    std::string failure;
    const Check check = Attempt(channel, target, failure);
    switch (check) {
      case Check::Answered: return {ReceiverPresence::Answered, {}, channel.device};
      case Check::Stopped: return {ReceiverPresence::Stopped, {}, {}};
      case Check::Unusable: return {ReceiverPresence::PortFailed, failure, {}};
      case Check::Absent:
      case Check::Silent: break;
    }
    // Told again only when it changes: the adapter plugged in, or pulled out again.
    // A write that failed on a device still there is no missing adapter.
    const std::string now = check == Check::Absent && DeviceMissing(target) ? MissingAdapterText(target) : WaitingText(target);
    if (now != told && waiting) waiting(now);
    told = now;
    if (limitSeconds && elapsed() >= *limitSeconds) return {ReceiverPresence::TimedOut, {}, {}};
    // A silent check took its second already; an absent device is looked for twice a second.
    if (check == Check::Absent && !PauseUnlessStopped(ABSENT_POLL_MS)) return {ReceiverPresence::Stopped, {}, {}};
  }
}

PortTarget AnsweredTarget(const PortTarget& target, const ReceiverWaitOutcome& answered) {
  if (answered.device.empty()) return target;
  return PortTarget{target.label, answered.device, target.comNumber};
}

bool WaitUntilGone(const PortTarget& target) {
  OpenLine channel;
  int unanswered = 0;
  for (;;) {
    std::string failure;
    switch (Attempt(channel, target, failure)) {
      case Check::Stopped: return false;
      case Check::Absent: return true;
      case Check::Answered:
        unanswered = 0;
        if (!PauseUnlessStopped(ANSWER_MS)) return false;
        break;
      case Check::Silent:
      case Check::Unusable:
        if (++unanswered >= 2) return true;
        break;
    }
  }
}

PortJob WaitingFirst(std::optional<double> limitSeconds, const std::string& operation, PortJob job) {
  return [limitSeconds, operation, job = std::move(job)](const PortTarget& target, Output& out) {
    const ReceiverWaitOutcome waited =
        WaitForReceiver(target, limitSeconds, [&](const std::string& text) { out.Note(target.label, text); });
    switch (waited.presence) {
      case ReceiverPresence::Answered: return job(AnsweredTarget(target, waited), out);
      case ReceiverPresence::Stopped: return MakeResult(operation, EXIT_INTERRUPTED, "interrupted while waiting for the receiver");
      case ReceiverPresence::PortFailed: return MakeResult(operation, EXIT_PORT, waited.message);
      case ReceiverPresence::TimedOut: break;
    }
    const double seconds = limitSeconds.value_or(0);
    return MakeResult(operation, EXIT_RECEIVER,
                      std::string(MSG_NO_ANSWER) + " (no receiver answered on " + target.label + " within " +
                          std::to_string(static_cast<long long>(std::ceil(seconds))) +
                          " s of waiting; check that it is switched on and its cable is in this port)");
  };
}

PortJob WaitFirst(const CliRequest& request, const std::string& operation, PortJob job) {
  if (!request.wait) return job;
  return WaitingFirst(*request.wait, operation, std::move(job));
}

}  // namespace morvane
