// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the bench loop shows: on a terminal one line per port, redrawn in
// place (its state, units done, the last unit's result); otherwise a line
// per change; with --json one event per change. A summary at the end.
// Calls come from one thread per port; the display serialises them.

#include <memory>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/output.h"

namespace morvane {

enum class BenchState {
  Waiting,  // for the next receiver
  Running,  // the job, on unit `unit`
  Rebooting,  // the unit took an upgrade: saving and rebooting, awaited to answer again
  Leaving,  // the unit is done; waiting for it to go
  Ended     // count reached, stopped, or the port cannot be used
};

struct BenchPort {
  std::string port;
  BenchState state = BenchState::Waiting;
  std::uint32_t unit = 0;          // the unit awaited or being serviced, from 1
  std::string operation;           // Running: what the job is doing now ("backup", "upgrade", ...)
  std::uint32_t done = 0, total = 0;  // Running: its blocks
  std::vector<int> exitCodes;      // one per unit serviced, in order
  std::string lastResult;          // the last unit's message, whole
  std::string endReason;           // Ended: why
};

class BenchDisplay {
 public:
  virtual ~BenchDisplay() = default;
  // The port's state changed (or, while Running, its progress).
  virtual void Changed(const BenchPort& port, bool progressOnly) = 0;
  // A unit's result; `resultJson` is the job's own result object.
  virtual void UnitDone(const BenchPort& port, const PortResult& result, const std::string& resultJson) = 0;
  virtual void Finish(const std::vector<BenchPort>& ports, int exitCode) = 0;
};

std::unique_ptr<BenchDisplay> MakeBenchDisplay(OutputMode mode, OutputStreams streams, std::vector<BenchPort> ports);

// "waiting for the receiver on COM1 (power it on)", "upgrade 45%", ...
std::string BenchStateText(const BenchPort& port);

}  // namespace morvane
