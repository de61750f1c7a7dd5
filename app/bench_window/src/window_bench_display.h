// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench window's view of the slots: each slot's latest state kept under a
// lock as the slots' threads tell it, and copied out by the window's timer.
// No call waits for the window, and the window never waits on a port.

#include <mutex>
#include <vector>

#include "service/bench_view.h"

namespace morvane {

class WindowBenchDisplay : public BenchDisplay {
 public:
  struct Snapshot {
    std::vector<BenchPort> ports;
    bool finished = false;
    int exitCode = 0;
  };

  void Reset(const std::vector<BenchPort>& initial);
  Snapshot Take() const;

  void Changed(const BenchPort& port, bool progressOnly) override;
  void UnitDone(const BenchPort& port, const PortResult& result, const std::string& resultJson) override;
  void Attention(const BenchPort& port) override;
  void Finish(const std::vector<BenchPort>& ports, int exitCode) override;

 private:
  void Keep(const BenchPort& port);
  mutable std::mutex mutex;
  Snapshot state;
};

}  // namespace morvane
