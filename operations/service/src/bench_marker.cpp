// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/bench_marker.h"

#include "service/result_codes.h"

namespace morvane {

// The slot's state decides first; Waiting, Leaving and Ended fall through to the outcome of the
// last unit served, which stays shown until the next unit starts.
std::string BenchMarker(const BenchPort& port) {
  switch (port.state) {
    case BenchState::Working: return "WORKING";
    case BenchState::Saving: return "DO NOT REMOVE";
    case BenchState::NeedsAttention: return "NEEDS ATTENTION";
    case BenchState::Waiting:
    case BenchState::Leaving:
    case BenchState::Ended: break;
  }
  // A port failure outranks any unit's result once the slot has ended.
  if (port.state == BenchState::Ended && !port.portFailure.empty()) return "FAILED";
  // The last unit served, until the next one starts.
  const std::size_t served = port.exitCodes.size();
  if (served == 0) return port.state == BenchState::Ended ? "ENDED" : "WAITING";
  for (const BenchUnitIssue& issue : port.issues) {
    // Issues carry the unit's number counted from 1, so `served` is the last unit's number. For
    // example, exit codes {0, 0} with an incomplete issue for unit 2 give NEEDS ATTENTION despite
    // the ok code.
    if (issue.unit == served && issue.incomplete && port.exitCodes.back() == EXIT_OK) return "NEEDS ATTENTION";
  }
  return port.exitCodes.back() == EXIT_OK ? "OK" : "FAILED";
}

}  // namespace morvane
