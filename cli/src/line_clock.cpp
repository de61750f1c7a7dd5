// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_clock.h"

#include <thread>

namespace morvane {

// Delegates to the steady clock, so measured waits never jump when the wall clock is set.
LineClock::time_point LineClock::now() { return std::chrono::steady_clock::now(); }

void LineClock::sleep_for(duration span) { std::this_thread::sleep_for(span); }

}  // namespace morvane
