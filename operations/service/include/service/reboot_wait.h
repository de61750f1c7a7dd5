// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting for a receiver that saves new software and reboots by itself:
// quiet first, then a gentle connection check about once a second.

#include <cstdint>
#include <string>

#include "service/port_target.h"

namespace morvane {

enum class RebootWaitEnd { Answered, TimedOut, Stopped, PortFailed };

struct RebootWaitOutcome {
  RebootWaitEnd end = RebootWaitEnd::TimedOut;
  std::string message;         // PortFailed: why the port would not open
  std::uint32_t attempts = 0;  // connection checks sent
};

// Sends nothing for `quietMs`, then checks once a second for up to `limitMs`
// until the receiver acknowledges. A stop request ends either wait at once.
// The port is closed on return.
RebootWaitOutcome WaitForRestart(const PortTarget& target, std::uint32_t quietMs, std::uint32_t limitMs);

}  // namespace morvane
