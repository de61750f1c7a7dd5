// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/quiet_drain.h"

#include <algorithm>

namespace morvane {

// Drops input until none has arrived for quietMs and returns Quiet; capMs bounds the whole drain
// on a line that never falls silent, and a stop is checked first on each pass.
DrainEnd DrainUntilQuiet(DrainSource& source, DrainTimes times) {
  using Clock = DrainSource::Clock;
  const auto start = source.Now();
  const auto limit = start + std::chrono::milliseconds(times.capMs);
  const auto quiet = std::chrono::milliseconds(times.quietMs);
  auto quietSince = start;
  for (;;) {
    if (source.Stopped()) return DrainEnd::Stopped;
    const auto now = source.Now();
    if (now >= limit) return DrainEnd::Capped;
    if (source.DropArrived() > 0) {
      quietSince = source.Now();
      continue;
    }
    const Clock::duration quietLeft = quietSince + quiet - now;
    if (quietLeft <= Clock::duration::zero()) return DrainEnd::Quiet;
    // Rounded up so a wait never ends just short of the time and loops again: with quiet 50 ms,
    // the last drop at 30 and now at 60, it waits 20.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(quietLeft, limit - now));
    source.WaitForInput(static_cast<std::uint32_t>(wait.count()));
  }
}

}  // namespace morvane
