// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting on the device for a whole reply or block, until a limit of silence
// or a stop request.

#include <cstdint>

namespace morvane {

class TransferLine;

enum class WaitOutcome { Arrived, TimedOut, Stopped };

// `waitedMs` is set to the time actually waited, for the exchange's count of silence.
WaitOutcome AwaitBytes(TransferLine& port, std::uint32_t count, std::uint32_t limitMs,
                       std::uint32_t& waitedMs);
// Takes and drops what arrives until the line has been quiet for 100 ms, for
// at most QUIET_LIMIT_MS (the rest of a 4096-byte block at 115200 baud is
// 355 ms). False when a stop was requested meanwhile.
inline constexpr std::uint32_t QUIET_LIMIT_MS = 1500;
bool DrainUntilQuiet(TransferLine& port);
// Sleeps `ms` unless a stop is requested first; false when stopped.
bool PauseUnlessStopped(std::uint32_t ms);

}  // namespace morvane
