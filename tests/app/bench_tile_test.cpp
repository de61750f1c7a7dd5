// SPDX-License-Identifier: GPL-3.0-or-later
// The word a port's tile shows for each state of its slot.

#include <gtest/gtest.h>

#include "bench_window/bench_tile.h"

namespace morvane {

namespace {

struct TileCase {
  const char* what;
  BenchState state;
  const char* operation;
  std::uint32_t total;
  std::vector<int> exitCodes;
  const char* word;
};

TEST(BenchTileTest, TheWordForEachStateOfTheSlot) {
  const TileCase cases[] = {
      {"no unit yet", BenchState::Waiting, "", 0, {}, "WAITING"},
      {"a backup's read", BenchState::Working, "backup", 256, {}, "WORKING"},
      {"an upgrade's blocks going out", BenchState::Working, "upgrade", 256, {}, "DO NOT REMOVE"},
      {"saving and rebooting", BenchState::Saving, "verify", 0, {}, "DO NOT REMOVE"},
      // Past the time a reboot takes: a person must look at it.
      {"not back after its upgrade", BenchState::NeedsAttention, "verify", 0, {5}, "NEEDS ATTENTION"},
      {"served, ok", BenchState::Leaving, "upgrade", 0, {0}, "OK"},
      {"served, failed, awaiting the next", BenchState::Waiting, "upgrade", 0, {0, 1}, "FAILED"},
  };
  for (const TileCase& c : cases) {
    BenchPort port;
    port.port = "COM4";
    port.state = c.state;
    port.operation = c.operation;
    port.total = c.total;
    port.exitCodes = c.exitCodes;
    port.unit = static_cast<std::uint32_t>(c.exitCodes.size());
    EXPECT_EQ(TileFor(port).word, c.word) << c.what;
  }
}

}  // namespace

}  // namespace morvane
