// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the bench shows: a view of its slots. On a terminal one line per port,
// redrawn in place (its state, units done, the last unit's result); otherwise
// a line per change; with --json one event per change. A summary at the end.
// A view only shows what the slots tell it; the rules are the slots' own.
// Calls come from one thread per port; the display serialises them.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/request.h"
#include "cli/output.h"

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

std::unique_ptr<BenchDisplay> MakeBenchDisplay(OutputMode mode, OutputStreams streams, std::vector<BenchPort> ports);

// "waiting for the receiver on COM1 (power it on)", "unit 2: upgrade 45%, 0:31 left", ...
std::string BenchStateText(const BenchPort& port);
// The word at the start of the slot's line, to be read from a metre away:
// WAITING, WORKING, DO NOT REMOVE, NEEDS ATTENTION, then OK or FAILED for the
// last unit until the next one starts (ENDED when no unit was served).
std::string BenchMarker(const BenchPort& port);
// The slot's line on a terminal `columns` wide: the marker (in colour when
// `colour`), the state, the tally and every line of the last unit's result,
// broken into rows at spaces; rows after the first start with four spaces.
std::string BenchSlotLine(const BenchPort& port, std::size_t columns, bool colour);
// The units that ended ok.
std::size_t BenchOkCount(const BenchPort& port);
// Each unit that did not end ok, those that may hold incomplete software
// first, under "units that need attention:"; nothing when there is none.
std::string BenchIssuesText(const std::vector<BenchPort>& ports, std::size_t columns);
// The closing lines: the units that did not end ok (incomplete software
// first), then a line per port.
std::string BenchSummaryText(const std::vector<BenchPort>& ports, std::size_t columns);

}  // namespace morvane
