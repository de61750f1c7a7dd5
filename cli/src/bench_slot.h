// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One slot of the bench: a port that serves unit after unit. It waits for a
// receiver (WAITING), runs the job on it (WORKING), waits while a unit that
// was written saves and reboots (SAVING, then NEEDS ATTENTION when it takes
// longer than a reboot may), waits for the unit to go (LEAVING), and again,
// until --count units or a stop (ENDED). A unit that was written is the same
// unit until it has answered again and then gone: silence after a write never
// makes room for the next unit, so no unit is written twice.
// The slot tells its view (BenchDisplay) of each change; the view sends back
// only a stop (RequestStop).

#include <cstdint>
#include <optional>
#include <string>

#include "bench_display.h"
#include "cli/request.h"
#include "cli/output.h"
#include "cli/port_target.h"

namespace morvane {

// How long a written unit is left alone, and then awaited, before it needs attention.
struct SavingTimes {
  std::uint32_t quietMs = 0;   // nothing is sent for this long after the last block
  std::uint32_t answerMs = 0;  // then it is checked about once a second for this long
};
// The times for `job`: its reboot delay and the limit a verify waits for the answer.
SavingTimes SavingTimesFor(const CliRequest& job);
// The job's own times, which its verify waits by, whatever tests set.
SavingTimes JobRebootTimes(const CliRequest& job);
// Tests shorten the times; nothing puts the job's own back.
void SetSavingTimes(std::optional<SavingTimes> times);

// The file a job writes for each unit: read's FILE, upgrade's BACKUP; nullptr
// for a job that writes none.
std::string* WrittenFile(CliRequest& job);

class BenchSlot : public OutputObserver {
 public:
  BenchSlot(const CliRequest& job, const PortTarget& port, std::uint32_t units, BenchDisplay& view);

  void Run();
  const BenchPort& Outcome() const { return state; }

  void Started(const std::string&, const std::string& operation, std::uint32_t totalBlocks) override;
  void Progressed(const std::string&, std::uint32_t done, std::uint32_t total) override;
  void Resulted(const PortResult& r) override { result = r; }

 private:
  enum class Back { Answered, Left };  // Left: it needs attention and the slot ends

  void Show(BenchState next);
  void End(const std::string& why);
  void RunUnit(const std::string& device);
  // SAVING until the written unit answers, NEEDS ATTENTION past its time.
  Back AwaitWrittenUnit(PortTarget& unitTarget);
  void NeedsAttention();
  void NoteIssue();
  void RecordAttention(const BenchUnitIssue& issue);

  CliRequest job;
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
