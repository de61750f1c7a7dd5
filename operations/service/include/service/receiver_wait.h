// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting for a receiver to be switched on (or its adapter plugged in), and
// for it to go again: the connection check tried gently, about once a second.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/port_target.h"

namespace morvane {

enum class ReceiverPresence {
  Answered,   // the receiver acknowledged the connection check; the port is closed again
  TimedOut,   // the time ran out with no answer
  Stopped,    // a stop was requested
  PortFailed  // the port exists but cannot be used (held by another program, no permission)
};

struct ReceiverWaitOutcome {
  ReceiverPresence presence = ReceiverPresence::TimedOut;
  std::string message;  // PortFailed: the open failure, in the words of every other command
  // Answered: the device that answered, a link (a by-id name) followed to its
  // end, so that what comes next talks to that device even while udev moves
  // the link.
  std::string device;
};

// `target` bound to the device that answered, with its label and COM number
// for the program's messages.
PortTarget AnsweredTarget(const PortTarget& target, const ReceiverWaitOutcome& answered);

// Checks until the receiver answers. Without a limit it waits until answered
// or stopped. `waiting` is given the waiting line when the first check found
// nobody, and again whenever that changes: MissingAdapterText while the
// port's device is absent, WaitingText once it is there and silent.
ReceiverWaitOutcome WaitForReceiver(const PortTarget& target, std::optional<double> limitSeconds,
                                    const std::function<void(const std::string&)>& waiting = {});

// Waits until the unit is gone: its device disappears, or two checks in a row
// go unanswered. False when a stop was requested first. A target with a COM
// number has its device found again by that number at each open.
bool WaitUntilGone(const PortTarget& target);

// Watches a unit that was written while it saves and reboots: one connection
// check at a time, never cut short by a stop request, since a written unit is
// waited for. The port stays open between checks while its device is there.
class ReturnWatch {
 public:
  explicit ReturnWatch(PortTarget target);
  ~ReturnWatch();
  ReturnWatch(const ReturnWatch&) = delete;
  ReturnWatch& operator=(const ReturnWatch&) = delete;
  // One check, about a second long: Answered (with its device), TimedOut when
  // it stayed silent or its device is away, PortFailed (with the reason) when
  // the port cannot be opened.
  ReceiverWaitOutcome Check();

 private:
  struct Line;
  PortTarget target_;
  std::unique_ptr<Line> line_;
};

// "waiting for the receiver on COM1 (power it on)"
std::string WaitingText(const PortTarget& target);
// While the port's device is absent: "waiting on COM1: the adapter
// /dev/ttyUSB0 is missing (plug it in)"; the device, escaped, unless it is the
// label itself, and none for a Com number with no device behind it yet.
std::string MissingAdapterText(const PortTarget& target);

}  // namespace morvane
