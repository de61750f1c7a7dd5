// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/line_wait.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "service/line_clock.h"
#include "service/stop_request.h"
#include "service/transfer_line.h"

namespace morvane {

namespace {

using Clock = LineClock;

// Time since `start` on LineClock, cut down to whole milliseconds and narrowed to 32 bits.
std::uint32_t MsSince(Clock::time_point start) {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

}  // namespace

// Each pass refreshes waitedMs, looks for a stop and then waits one slice. Once the limit has
// passed, a last look at BytesWaiting decides between Arrived and TimedOut, so bytes that landed
// in the final slice still count. With limitMs 0, the first pass returns at once from that look.
WaitOutcome AwaitBytes(TransferLine& port, std::uint32_t count, std::uint32_t limitMs,
                       std::uint32_t& waitedMs) {
  const auto start = Clock::now();
  for (;;) {
    waitedMs = MsSince(start);
    if (StopRequested()) return WaitOutcome::Stopped;
    if (waitedMs >= limitMs) return port.BytesWaiting() >= count ? WaitOutcome::Arrived : WaitOutcome::TimedOut;
    // Waits of STOP_CHECK_MS at most: the device wakes the wait at once
    // whenever bytes arrive, so looking for a stop costs nothing in speed.
    if (port.WaitForBytes(count, std::min(STOP_CHECK_MS, limitMs - waitedMs))) {
      // Measured again so the caller's waitedMs includes the slice that just ended.
      waitedMs = MsSince(start);
      return WaitOutcome::Arrived;
    }
  }
}

bool DrainUntilQuiet(TransferLine& port, DrainTimes times) {
  // Lets the generic DrainUntilQuiet work on a TransferLine. DropArrived reads and throws away at
  // most 4096 bytes per call, and it skips Read entirely when nothing is waiting.
  class LineInput : public DrainSource {
   public:
    explicit LineInput(TransferLine& l) : line(l) {}
    std::uint32_t DropArrived() override {
      const std::uint32_t waiting = std::min<std::uint32_t>(line.BytesWaiting(), static_cast<std::uint32_t>(sink.size()));
      return waiting == 0 ? 0 : line.Read(sink.data(), waiting);
    }
    void WaitForInput(std::uint32_t timeoutMs) override { line.WaitForBytes(1, timeoutMs); }
    Clock::time_point Now() override { return LineClock::now(); }
    bool Stopped() override { return StopRequested(); }

   private:
    TransferLine& line;
    std::array<std::uint8_t, 4096> sink{};
  };
  LineInput input(port);
  // Only a drain ended by a stop gives false; every other end counts as drained.
  return DrainUntilQuiet(input, times) != DrainEnd::Stopped;
}

// Sleeps in slices of at most STOP_CHECK_MS until `ms` has passed. It returns true when the time
// runs out and false as soon as a stop is asked. With ms 0 it returns true at once, unless a stop
// is already pending.
bool PauseUnlessStopped(std::uint32_t ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (!StopRequested()) {
    const auto now = Clock::now();
    if (now >= until) return true;
    // Sleeps the smaller of the time left and one slice, so the stop check comes round on time.
    Clock::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(STOP_CHECK_MS)));
  }
  return false;
}

}  // namespace morvane
