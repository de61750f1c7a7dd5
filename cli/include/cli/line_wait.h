// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting on the device for a whole reply or block, until a limit of silence
// or a stop request.

#include <cstdint>

namespace morvane {

class SerialPort;

enum class WaitOutcome { Arrived, TimedOut, Stopped };

// `waitedMs` is set to the time actually waited, for the exchange's count of silence.
WaitOutcome AwaitBytes(SerialPort& port, std::uint32_t count, std::uint32_t limitMs,
                       std::uint32_t& waitedMs);
// Sleeps `ms` unless a stop is requested first; false when stopped.
bool PauseUnlessStopped(std::uint32_t ms);

}  // namespace morvane
