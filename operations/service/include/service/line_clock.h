// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock the line waits count and sleep by: the steady clock, unless a
// program that runs its lines in virtual time (the read fuzzer) sets its own.

#include <chrono>

namespace morvane {

struct LineClock {
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;
  static time_point now();
  static void sleep_for(duration span);
};

// Puts `now` and `sleep` in the steady clock's place; nullptr for both puts it back.
// Set before any line is opened, and from one thread.
void SetLineClock(LineClock::time_point (*now)(), void (*sleep)(LineClock::duration));

}  // namespace morvane
