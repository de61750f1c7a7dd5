// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one drain of a receiver's line: whatever arrives is taken and dropped
// until the line has been quiet for a gap, for at most a cap. A receiver
// stopped in the middle of a block still sends the rest of it, up to 4096
// bytes (355 ms at 115200 baud), and a USB adapter hands over what it holds
// only every few milliseconds.
//
//   PortDrain source(port);                 // what to drop, how to wait, the clock
//   DrainUntilQuiet(source, REPLY_DRAIN);   // Quiet, Capped or Stopped

#include <chrono>
#include <cstdint>

namespace morvane {

struct DrainTimes {
  std::uint32_t quietMs;  // the gap with no byte that ends it
  std::uint32_t capMs;    // the longest it may take
};

// After the device's own purge, when a port is opened.
inline constexpr DrainTimes OPEN_DRAIN{100, 1000};
// After a stop sent in the middle of a reply, and before a connection check
// on a line that may still be talking.
inline constexpr DrainTimes REPLY_DRAIN{100, 1500};

enum class DrainEnd { Quiet, Capped, Stopped };

class DrainSource {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~DrainSource() = default;
  // Takes what has arrived and drops it; how many bytes that was.
  virtual std::uint32_t DropArrived() = 0;
  // Returns when input arrives or `timeoutMs` has passed.
  virtual void WaitForInput(std::uint32_t timeoutMs) = 0;
  virtual Clock::time_point Now() { return Clock::now(); }
  // A stop request ends the drain at once.
  virtual bool Stopped() { return false; }
};

DrainEnd DrainUntilQuiet(DrainSource& source, DrainTimes times);

}  // namespace morvane
