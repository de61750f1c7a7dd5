// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_bench_display.h"

namespace morvane {

void WindowBenchDisplay::Reset(const std::vector<BenchPort>& initial) {
  std::lock_guard<std::mutex> lock(mutex);
  // Starts a fresh snapshot: the given ports, not finished, with exit code 0.
  state = Snapshot{initial, false, 0};
}

WindowBenchDisplay::Snapshot WindowBenchDisplay::Take() const {
  std::lock_guard<std::mutex> lock(mutex);
  return state;
}

// A port is matched by its name. A known one is replaced in place, which keeps the order ports
// were first reported in, and a new one is appended, so no name is kept twice.
void WindowBenchDisplay::Keep(const BenchPort& port) {
  std::lock_guard<std::mutex> lock(mutex);
  for (BenchPort& kept : state.ports) {
    if (kept.port == port.port) {
      kept = port;
      return;
    }
  }
  state.ports.push_back(port);
}

void WindowBenchDisplay::Changed(const BenchPort& port, bool) { Keep(port); }
void WindowBenchDisplay::UnitDone(const BenchPort& port, const PortResult&, const std::string&) { Keep(port); }
void WindowBenchDisplay::Attention(const BenchPort& port) { Keep(port); }

void WindowBenchDisplay::Finish(const std::vector<BenchPort>& ports, int exitCode) {
  std::lock_guard<std::mutex> lock(mutex);
  // Unlike Keep, the final list replaces every kept port at once, under the same lock.
  state.ports = ports;
  state.finished = true;
  state.exitCode = exitCode;
}

}  // namespace morvane
