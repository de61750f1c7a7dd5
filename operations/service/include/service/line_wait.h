// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting on the device for a whole reply or block, until a limit of silence
// or a stop request.

#include <cstdint>

#include "link/quiet_drain.h"

namespace morvane {

class TransferLine;

enum class WaitOutcome { Arrived, TimedOut, Stopped };

// `waitedMs` is set to the time actually waited, for the exchange's count of silence.
WaitOutcome AwaitBytes(TransferLine& port, std::uint32_t count, std::uint32_t limitMs,
                       std::uint32_t& waitedMs);
// Takes and drops what arrives until the line has been quiet for
// `times.quietMs`, for at most `times.capMs`, by the line's clock. False when
// a stop was requested meanwhile.
bool DrainUntilQuiet(TransferLine& port, DrainTimes times = REPLY_DRAIN);
// Sleeps `ms` unless a stop is requested first; false when stopped.
bool PauseUnlessStopped(std::uint32_t ms);

}  // namespace morvane
