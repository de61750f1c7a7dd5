// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench's unit job in the terminal program: the command after "--" run
// on each unit, its file named anew for the unit, its result kept as the
// command's own JSON result.

#include <cstdint>
#include <string>

#include "cli/request.h"
#include "service/bench_slot.h"
#include "service/port_target.h"

namespace morvane {

// The file a job writes for each unit: read's FILE, upgrade's BACKUP; nullptr
// for a job that writes none.
std::string* WrittenFile(CliRequest& job);
// The job's own times, which its verify waits by, whatever tests set.
SavingTimes JobRebootTimes(const CliRequest& job);

class CommandUnitJob : public BenchJob {
 public:
  CommandUnitJob(CliRequest command, PortTarget port) : job(std::move(command)), target(std::move(port)) {}
  std::string Operation() const override;
  BenchUnitOutcome RunUnit(std::uint32_t unit, const std::string& device, BenchJobWatch& watch) override;
  SavingTimes RebootTimes() const override { return JobRebootTimes(job); }
  std::string CountReachedText() const override { return "--count reached"; }
  bool KeepsBackups() const override { return job.command == CliCommand::Upgrade; }
  void RecordAttention(const BenchUnitIssue& issue, std::uint32_t unit, const std::string& device) override;

 private:
  CliRequest job;
  PortTarget target;
};

}  // namespace morvane
