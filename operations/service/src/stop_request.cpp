// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/stop_request.h"

#include <atomic>

namespace morvane {

namespace {

// Set from a signal handler, so both are atomics checked at compile time to be lock-free.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the signal is recorded from a signal handler");

}  // namespace

bool StopRequested() { return stopRequested.load(); }
void RequestStop() { stopRequested.store(true); }

// Always raises the stop flag, but records only the first signal: the exchange stores signalNumber
// only while stopSignal is still 0, so a second signal leaves the first one in place.
void RequestStopBySignal(int signalNumber) {
  stopRequested.store(true);
  int none = 0;
  stopSignal.compare_exchange_strong(none, signalNumber);
}

int StopSignal() { return stopSignal.load(); }

// Clears both, so StopSignal reads 0 again until a new signal arrives.
void ClearStopRequest() {
  stopRequested.store(false);
  stopSignal.store(0);
}

}  // namespace morvane
