#include "cli/stop_request.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnStopSignal(int signalNumber) {
  stopRequested.store(true);
  // The next one is not caught: a program that does not stop can still be ended.
  std::signal(signalNumber, SIG_DFL);
}

}  // namespace

void InstallStopHandlers() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return stopRequested.load(); }
void RequestStop() { stopRequested.store(true); }
void ClearStopRequest() { stopRequested.store(false); }
