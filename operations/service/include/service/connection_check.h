// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The connection check: CMD_CONNECT, then one acknowledgement frame (PLAIN_ACK
// and nothing more) within a time. Each user's settings are named here; the
// check itself is one.
//
//   ChannelLine line(channel);                          // open, CMD_CONNECT sent
//   if (AwaitAcknowledge(line, CONNECT_ANSWER) == CheckAnswer::Answered) ...

#include <cstdint>

#include "link/receiver_channel.h"

namespace morvane {

class TransferLine;

struct AnswerWait {
  std::uint32_t answerMs;  // how long the acknowledgement is waited for
  // 0: the line wakes the wait as soon as a frame is in, and a frame is judged
  // then; else the line is looked at every pollMs (the count of looks makes
  // the time) and only exactly one frame waiting is judged.
  std::uint32_t pollMs;
  bool heedStop;           // a stop request ends the wait
  bool stopAfterSilence;   // CMD_STOP follows a check that went unanswered
};

// What is done with the line before the command goes out.
enum class BeforeCheck {
  Nothing,          // the line was just opened (its open waited for a quiet line)
  DropWaiting,      // what has arrived is dropped, without waiting
  DrainUntilQuiet,  // dropped until the line is quiet (REPLY_DRAIN), heeding a stop
};

struct ConnectionCheck {
  BeforeCheck before;
  AnswerWait answer;
  bool wholeAnswerTime;  // an unanswered check lasts answerMs all the same
};

// The connection check of the dialogs and of connect and ports: 2 s, looked at every 10 ms.
inline constexpr AnswerWait CONNECT_ANSWER{ReceiverChannel::ACKNOWLEDGE_WAIT_MS, 10, false, true};
// Waiting for a unit to be switched on, or to go (a wait before a command, the bench): a second,
// woken by the line, cut short by a stop; whatever it began, it ends.
inline constexpr ConnectionCheck PRESENCE_CHECK{BeforeCheck::DrainUntilQuiet, {1000, 0, true, true}, false};
// A unit that was written, while it saves and reboots: never cut short by a
// stop, since a written unit is waited for; a second each, whatever comes.
inline constexpr ConnectionCheck RETURN_CHECK{BeforeCheck::DropWaiting, {1000, 0, false, true}, true};
// A receiver restarting after an upgrade, before its verify: nothing is sent
// to end what it says while it boots.
inline constexpr ConnectionCheck RESTART_CHECK{BeforeCheck::Nothing, {1000, 0, true, false}, false};

enum class CheckAnswer {
  Answered,  // PLAIN_ACK, and nothing more
  Silent,    // nothing that counts came in time
  Other,     // a frame's worth came, but no acknowledgement
  Stopped,   // a stop was requested
  NotSent    // the command did not go out whole (the device has gone)
};

// The acknowledgement of a CMD_CONNECT that has gone out.
CheckAnswer AwaitAcknowledge(TransferLine& line, const AnswerWait& wait);
// The whole check on an open line: what `check.before` says, CMD_CONNECT, the acknowledgement.
CheckAnswer CheckConnection(TransferLine& line, const ConnectionCheck& check);

}  // namespace morvane
