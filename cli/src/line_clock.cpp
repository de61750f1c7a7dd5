// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_clock.h"

LineClock::time_point LineClock::now() { return std::chrono::steady_clock::now(); }
