// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/line_clock.h"

#include <thread>

namespace morvane {

namespace {

// When set, this hook replaces steady_clock as the source of LineClock::now(); left null, the real
// steady clock is read.
LineClock::time_point (*clockNow)() = nullptr;
void (*clockSleep)(LineClock::duration) = nullptr;

}  // namespace

LineClock::time_point LineClock::now() { return clockNow != nullptr ? clockNow() : std::chrono::steady_clock::now(); }

void LineClock::sleep_for(duration span) {
  if (clockSleep != nullptr) {
    clockSleep(span);
  } else {
    std::this_thread::sleep_for(span);
  }
}

// Both hooks are replaced together, so passing a clock without a sleep brings back real sleeping.
// Nulls restore the steady clock and the thread sleep.
void SetLineClock(LineClock::time_point (*now)(), void (*sleep)(LineClock::duration)) {
  clockNow = now;
  clockSleep = sleep;
}

}  // namespace morvane
