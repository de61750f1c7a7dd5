// SPDX-License-Identifier: GPL-3.0-or-later
// The drain until quiet, over a line that talks on a script, in virtual time:
// what ends it (the gap, the cap, a stop) and when, for both drains in use.

#include "link/quiet_drain.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane {

namespace {

using namespace std::chrono_literals;

// Bytes arrive at the given times (ms after the start); nothing else takes time.
class ScriptedLine : public DrainSource {
 public:
  ScriptedLine(std::vector<std::uint32_t> arrivals, std::uint32_t stopAtMs)
      : arrivals_(std::move(arrivals)), stopAtMs_(stopAtMs) {}
  std::uint32_t DropArrived() override {
    std::uint32_t dropped = 0;
    while (next_ < arrivals_.size() && arrivals_[next_] <= nowMs_) {
      ++next_;
      ++dropped;
    }
    return dropped;
  }
  void WaitForInput(std::uint32_t timeoutMs) override {
    const std::uint32_t until = nowMs_ + timeoutMs;
    nowMs_ = next_ < arrivals_.size() && arrivals_[next_] < until ? arrivals_[next_] : until;
  }
  Clock::time_point Now() override { return Clock::time_point{} + std::chrono::milliseconds(nowMs_); }
  bool Stopped() override { return nowMs_ >= stopAtMs_; }
  std::uint32_t NowMs() const { return nowMs_; }
  std::size_t Left() const { return arrivals_.size() - next_; }

 private:
  std::vector<std::uint32_t> arrivals_;
  std::uint32_t stopAtMs_;
  std::uint32_t nowMs_ = 0;
  std::size_t next_ = 0;
};

// One byte every `stepMs` from `fromMs` up to `toMs`.
std::vector<std::uint32_t> Talk(std::uint32_t fromMs, std::uint32_t toMs, std::uint32_t stepMs) {
  std::vector<std::uint32_t> at;
  for (std::uint32_t t = fromMs; t <= toMs; t += stepMs) at.push_back(t);
  return at;
}

TEST(QuietDrain, EndsAtTheFirstGapOrAtTheCap) {
  constexpr std::uint32_t NEVER = UINT32_MAX;
  struct Case {
    const char* name;
    DrainTimes times;
    std::vector<std::uint32_t> arrivals;
    std::uint32_t stopAtMs;
    DrainEnd end;
    std::uint32_t endsAtMs;
    std::size_t left;  // bytes not taken: they came after the drain ended
  };
  const Case cases[] = {
      {"a quiet line ends after one gap", OPEN_DRAIN, {}, NEVER, DrainEnd::Quiet, 100, 0},
      {"the rest of a block, then quiet", REPLY_DRAIN, Talk(0, 355, 5), NEVER, DrainEnd::Quiet, 455, 0},
      {"a gap of 99 ms is no gap", REPLY_DRAIN, {0, 99, 198, 297}, NEVER, DrainEnd::Quiet, 397, 0},
      {"the gap counts from the last byte", OPEN_DRAIN, {50}, NEVER, DrainEnd::Quiet, 150, 0},
      {"bytes after the gap are left", OPEN_DRAIN, {0, 150}, NEVER, DrainEnd::Quiet, 100, 1},
      {"a line that never stops: the open's cap", OPEN_DRAIN, Talk(0, 5000, 10), NEVER, DrainEnd::Capped, 1000, 401},
      {"a line that never stops: the replies' cap", REPLY_DRAIN, Talk(0, 5000, 10), NEVER, DrainEnd::Capped, 1500, 351},
      {"a stop ends it at once", REPLY_DRAIN, Talk(0, 5000, 10), 200, DrainEnd::Stopped, 200, 481},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLine line(c.arrivals, c.stopAtMs);
    EXPECT_EQ(DrainUntilQuiet(line, c.times), c.end);
    EXPECT_EQ(line.NowMs(), c.endsAtMs);
    EXPECT_EQ(line.Left(), c.left);
  }
}

}  // namespace

}  // namespace morvane
