// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/connection_check.h"

#include <chrono>

#include "link/command_frame.h"
#include "service/line_clock.h"
#include "service/line_wait.h"
#include "service/stop_request.h"
#include "service/transfer_line.h"

namespace morvane {

namespace {

// Takes the frame waiting: whether it is PLAIN_ACK.
bool TakeAcknowledgement(TransferLine& line) {
  FrameBytes reply{};
  return line.Read(reply.data(), FRAME_SIZE) == FRAME_SIZE && reply == PLAIN_ACK.Bytes();
}

// Looks every `pollMs`, each look before its sleep: an acknowledgement already
// waiting is taken at once; one that arrives during the last sleep is not seen.
CheckAnswer PollForAcknowledge(TransferLine& line, const AnswerWait& wait) {
  for (std::uint32_t waitedMs = 0; waitedMs < wait.answerMs; waitedMs += wait.pollMs) {
    if (wait.heedStop && StopRequested()) return CheckAnswer::Stopped;
    // Only exactly one frame waiting counts: more is never an acknowledgement.
    if (line.BytesWaiting() == FRAME_SIZE) return TakeAcknowledgement(line) ? CheckAnswer::Answered : CheckAnswer::Other;
    LineClock::sleep_for(std::chrono::milliseconds(wait.pollMs));
  }
  return CheckAnswer::Silent;
}

// Woken by the line as soon as a frame's worth is in.
CheckAnswer WakeForAcknowledge(TransferLine& line, const AnswerWait& wait) {
  bool arrived = false;
  if (wait.heedStop) {
    std::uint32_t waitedMs = 0;
    const WaitOutcome outcome = AwaitBytes(line, FRAME_SIZE, wait.answerMs, waitedMs);
    if (outcome == WaitOutcome::Stopped) return CheckAnswer::Stopped;
    arrived = outcome == WaitOutcome::Arrived;
  } else {
    arrived = line.WaitForBytes(FRAME_SIZE, wait.answerMs);
  }
  if (!arrived) return CheckAnswer::Silent;
  return line.BytesWaiting() == FRAME_SIZE && TakeAcknowledgement(line) ? CheckAnswer::Answered : CheckAnswer::Other;
}

}  // namespace

CheckAnswer AwaitAcknowledge(TransferLine& line, const AnswerWait& wait) {
  const CheckAnswer answer = wait.pollMs > 0 ? PollForAcknowledge(line, wait) : WakeForAcknowledge(line, wait);
  // As after a connect that went unanswered: whatever the receiver began, it ends.
  if (wait.stopAfterSilence && (answer == CheckAnswer::Silent || answer == CheckAnswer::Other)) {
    line.SendCommand(CMD_STOP, FRAME_KIND_COMMAND, 0x00, 0x00);
  }
  return answer;
}

CheckAnswer CheckConnection(TransferLine& line, const ConnectionCheck& check) {
  switch (check.before) {
    case BeforeCheck::Nothing: break;
    case BeforeCheck::DropWaiting: {
      std::uint8_t dropped[256];
      while (line.BytesWaiting() > 0 && line.Read(dropped, sizeof dropped) > 0) {
      }
      break;
    }
    case BeforeCheck::DrainUntilQuiet:
      if (!DrainUntilQuiet(line)) return CheckAnswer::Stopped;
      break;
  }
  const auto start = LineClock::now();
  const FrameBytes command = MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0).Bytes();
  if (line.Write(command.data(), static_cast<std::uint32_t>(command.size())) != command.size()) {
    return CheckAnswer::NotSent;
  }
  const CheckAnswer answer = AwaitAcknowledge(line, check.answer);
  if (check.wholeAnswerTime && answer != CheckAnswer::Answered && answer != CheckAnswer::Stopped) {
    // A reply that came too soon or was something else: the time is waited out all the same.
    const auto spent = LineClock::now() - start;
    const auto whole = std::chrono::milliseconds(check.answer.answerMs);
    if (spent < whole) LineClock::sleep_for(whole - spent);
  }
  return answer;
}

}  // namespace morvane
