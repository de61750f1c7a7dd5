// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One slot of the bench: a port that serves unit after unit. It waits for a
// receiver (WAITING), runs the job on it (WORKING), waits while a unit that
// was written saves and reboots (SAVING, then NEEDS ATTENTION when it takes
// longer than a reboot may), waits for the unit to go (LEAVING), and again,
// until its count of units or a stop (ENDED). A unit that was written is the same
// unit until it has answered again and then gone: silence after a write never
// makes room for the next unit, so no unit is written twice.
// The slot tells its view (BenchDisplay) of each change; the view sends back
// only a stop (RequestStop). The unit's job is the program's (BenchJob).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "service/bench_view.h"
#include "service/port_result.h"
#include "service/port_target.h"

namespace morvane {

// How long a written unit is left alone, and then awaited, before it needs attention.
struct SavingTimes {
  std::uint32_t quietMs = 0;   // nothing is sent for this long after the last block
  std::uint32_t answerMs = 0;  // then it is checked about once a second for this long
};

// Tests shorten the times; nothing puts the job's own back.
void SetSavingTimes(std::optional<SavingTimes> times);

// Told by a unit's job of each step as it starts and advances.
class BenchJobWatch {
 public:
  virtual ~BenchJobWatch() = default;
  // `operation` begins ("backup", "upgrade", "read", and "verify" with 0
  // blocks while the written unit saves and reboots).
  virtual void Started(const std::string& operation, std::uint32_t totalBlocks) = 0;
  virtual void Progressed(std::uint32_t done, std::uint32_t total) = 0;
};

// What a unit's job came to.
struct BenchUnitOutcome {
  PortResult result;
  std::string resultJson = "null";  // the job's own result object, for the views that show it
  std::string file;                 // the unit's backup or read file, if it writes one
};

// The job a slot runs on each unit, given by the program: the terminal
// program runs its command; a window its own.
class BenchJob {
 public:
  virtual ~BenchJob() = default;
  // What the job is called when it starts ("read", "upgrade", ...).
  virtual std::string Operation() const = 0;
  // Runs the job on unit `unit`, whose receiver answered at `device`.
  virtual BenchUnitOutcome RunUnit(std::uint32_t unit, const std::string& device, BenchJobWatch& watch) = 0;
  // Its reboot delay and the limit its verify waits for the answer.
  virtual SavingTimes RebootTimes() const = 0;
  // Why a slot ends when its count of units is served, in the program's words ("--count reached").
  virtual std::string CountReachedText() const = 0;
  // Whether it keeps a backup of each unit, which restores one that needs attention.
  virtual bool KeepsBackups() const = 0;
  // A unit needs attention: kept where the program keeps its record.
  virtual void RecordAttention(const BenchUnitIssue& issue, std::uint32_t unit, const std::string& device) = 0;
};

class BenchSlot : private BenchJobWatch {
 public:
  // `units` 0: until a stop. A stop is the program's stop request
  // (service/stop_request.h): the slot ends at its next look, never while a
  // written unit is left unawaited.
  BenchSlot(BenchJob& job, const PortTarget& port, std::uint32_t units, BenchDisplay& view);
  void Run();
  const BenchPort& Outcome() const { return state; }

 private:
  enum class Back { Answered, Left };  // Left: it needs attention and the slot ends
  void Started(const std::string& operation, std::uint32_t totalBlocks) override;
  void Progressed(std::uint32_t done, std::uint32_t total) override;
  void Show(BenchState next);
  void End(const std::string& why);
  void RunUnit(const std::string& device);
  // SAVING until the written unit answers, NEEDS ATTENTION past its time.
  Back AwaitWrittenUnit(PortTarget& unitTarget);
  void NeedsAttention();
  void NoteIssue();
  SavingTimes Times() const;

  BenchJob& job;
  PortTarget target;
  std::uint32_t count;
  BenchDisplay& display;
  BenchPort state;
  PortResult result;
  std::string unitFile;   // the unit's backup or read file
  std::string unitDevice;
  bool answeredAfterWrite = false;  // the job's own verify heard the unit after its reboot
  std::chrono::steady_clock::time_point writeEnded{};
};

}  // namespace morvane
