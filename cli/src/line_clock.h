// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock the line waits count and sleep by: the steady clock, in a file of
// its own so that a fuzzer can link one that runs in virtual time.

#include <chrono>

namespace morvane {

struct LineClock {
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;
  static time_point now();
  static void sleep_for(duration span);
};

}  // namespace morvane
