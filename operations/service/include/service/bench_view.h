// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a bench slot tells its view: its state and the events of each unit.
// A view only shows what the slots tell it; the rules are the slots' own
// (service/bench_slot.h). The terminal program's displays are views; a
// window can be one. Calls come from one thread per port.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "service/port_result.h"

namespace morvane {

enum class BenchState {
  Waiting,         // for the next receiver
  Working,         // the job, on unit `unit`
  Saving,          // the unit was written: it saves and reboots, awaited to answer again
  NeedsAttention,  // written, and not back in the time a reboot takes: still the same unit
  Leaving,         // the unit is done; waiting for it to go
  Ended            // count reached, stopped, or the port cannot be used
};

// A unit that did not end ok, or was left where it may not be switched off.
struct BenchUnitIssue {
  std::uint32_t unit = 0;
  std::string time;     // UTC, when it was known: "2026-12-13T10:11:00Z"
  std::string what;     // what is wrong, in words
  std::string backup;   // the file that can restore it, when there is one
  bool incomplete = false;  // it holds incomplete software (or may): listed first
};

struct BenchPort {
  std::string port;
  BenchState state = BenchState::Waiting;
  std::chrono::steady_clock::time_point since{};  // when the state was entered
  std::uint32_t unit = 0;          // the unit awaited or being serviced, from 1
  // Waiting: the wait's own line once a check found nobody (the adapter
  // missing, or the receiver silent); "" before that.
  std::string waitingText;
  std::string operation;           // Working: what the job is doing now ("backup", "upgrade", ...)
  std::uint32_t done = 0, total = 0;  // Working: its blocks
  std::chrono::steady_clock::time_point stepSince{};  // Working: when the step began (its time left)
  // Saving, NeedsAttention: when the unit's writing ended, and from then to the first check.
  std::chrono::steady_clock::time_point savingSince{};
  std::uint32_t firstCheckMs = 0;
  std::uint32_t attentionAfterMs = 0;  // from then until it needs attention
  std::vector<int> exitCodes;      // one per unit serviced, in order
  std::string lastResult;          // the last unit's message, whole
  std::string lastWarning;         // and its warning (do not switch it off), whole
  std::vector<BenchUnitIssue> issues;  // the units that did not end ok, in order
  std::string portFailure;         // the port could not be used: why (no unit counted for it)
  std::string endReason;           // Ended: why
};

class BenchDisplay {
 public:
  virtual ~BenchDisplay() = default;
  // The port's state changed (or, while Working or Saving, its progress or time).
  virtual void Changed(const BenchPort& port, bool progressOnly) = 0;
  // A unit's result; `resultJson` is the job's own result object.
  virtual void UnitDone(const BenchPort& port, const PortResult& result, const std::string& resultJson) = 0;
  // A unit needs attention (the last of `port.issues`).
  virtual void Attention(const BenchPort& port) = 0;
  virtual void Finish(const std::vector<BenchPort>& ports, int exitCode) = 0;
};

}  // namespace morvane
