// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench's words for a slot, as the terminal program shows them and a
// window's tile shows them too.

#include <cstddef>
#include <string>

#include "service/bench_view.h"

namespace morvane {

// "waiting for the receiver on COM1 (power it on)", "unit 2: upgrade 45%, 0:31 left", ...
std::string BenchStateText(const BenchPort& port);
// The units that ended ok.
std::size_t BenchOkCount(const BenchPort& port);

}  // namespace morvane
