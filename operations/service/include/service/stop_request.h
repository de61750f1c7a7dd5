// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stop request every wait of a service run looks at: a program sets it
// (the terminal program from its signal handlers, a window from its Stop
// button) and each operation ends at its next look, sending nothing more.

#include <cstdint>

namespace morvane {

// Every wait (for bytes, for silence, for a pipe's writer) looks for a stop
// request at least this often.
inline constexpr std::uint32_t STOP_CHECK_MS = 100;

bool StopRequested();
// Tests call it to stop a run at a chosen moment; a window's Stop calls it.
void RequestStop();
// The same from a signal handler (it only sets lock-free flags); the first
// signal is kept for the program's exit code.
void RequestStopBySignal(int signalNumber);
// The signal that asked first; 0 for a stop without one.
int StopSignal();
// Clears the request and its signal, for the next run in the same process.
void ClearStopRequest();

}  // namespace morvane
