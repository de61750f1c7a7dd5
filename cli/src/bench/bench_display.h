// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench's views in a terminal program: on a terminal one line per port,
// redrawn in place (its state, units done, the last unit's result); otherwise
// a line per change; with --json one event per change. A summary at the end.
// Calls come from one thread per port; the display serialises them.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/request.h"
#include "cli/output.h"
#include "cli/bench_text.h"
#include "service/bench_marker.h"
#include "service/bench_view.h"

namespace morvane {

std::unique_ptr<BenchDisplay> MakeBenchDisplay(OutputMode mode, OutputStreams streams, std::vector<BenchPort> ports);

// The slot's line on a terminal `columns` wide: the marker (in colour when
// `colour`), the state, the tally and every line of the last unit's result,
// broken into rows at spaces; rows after the first start with four spaces.
std::string BenchSlotLine(const BenchPort& port, std::size_t columns, bool colour);
// Each unit that did not end ok, those that may hold incomplete software
// first, under "units that need attention:"; nothing when there is none.
std::string BenchIssuesText(const std::vector<BenchPort>& ports, std::size_t columns);
// The closing lines: the units that did not end ok (incomplete software
// first), then a line per port.
std::string BenchSummaryText(const std::vector<BenchPort>& ports, std::size_t columns);

}  // namespace morvane
