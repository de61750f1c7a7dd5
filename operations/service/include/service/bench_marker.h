// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The word a view shows for a bench slot, to be read from a metre away: the
// terminal program at the start of the slot's line, a window in its tile.

#include <string>

#include "service/bench_view.h"

namespace morvane {

// WAITING, WORKING, DO NOT REMOVE, NEEDS ATTENTION, then OK or FAILED for the
// last unit until the next one starts (ENDED when no unit was served).
std::string BenchMarker(const BenchPort& port);

}  // namespace morvane
