// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/bench_unit_job.h"

#include <ctime>
#include <filesystem>
#include <sstream>

#include "base/device_behind.h"
#include "base/placeholders.h"
#include "base/utc_time.h"
#include "base/utf8_path.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/stop_request.h"
#include "command_line/early_failure.h"
#include "link/port_list.h"
#include "operations/reboot_times.h"
#include "ports/port_files.h"
#include "record/service_record.h"
#include "service/upgrade_verify.h"

namespace morvane {

namespace {

// The unit's file: {n} and {time} filled in, {port} by the job itself; a name
// already taken (a run before this one) gets "-2", "-3", ... before its extension.
std::string UnitFile(const std::string& pattern, const PortTarget& target, std::uint32_t unit) {
  // Fills {n} and {time} in the pattern and resolves it for the port through PortFile. For
  // example, with "b-{n}.bin" and unit 2 the name is "b-2.bin", and if that file already exists
  // the loop below tries "b-2-2.bin", then "b-2-3.bin", and so on.
  std::string name = pattern;
  FillPlaceholder(name, UNIT_PLACEHOLDER, std::to_string(unit));
  FillPlaceholder(name, TIME_PLACEHOLDER, FileTimeStamp(std::time(nullptr)));
  const std::filesystem::path path = Utf8Path(PortFile(name, target));
  // The non-throwing overload of exists reports false when it hits an error, so a name that cannot
  // be checked counts as free.
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return PathUtf8(path);
  // The loop has no upper bound and stops at the first free suffix. The new name keeps the same
  // directory and extension.
  for (int suffix = 2;; ++suffix) {
    std::filesystem::path other = path;
    other.replace_filename(path.stem().native() + Utf8Path("-" + std::to_string(suffix)).native() +
                           path.extension().native());
    if (!std::filesystem::exists(other, ignored)) return PathUtf8(other);
  }
}

// The job's own result object: the last "result" line it wrote.
std::string ResultObject(const std::string& lines) {
  // rfind is used so that, when the command wrote several result lines, the last one wins.
  const std::size_t at = lines.rfind("{\"event\":\"result\"");
  // "null" is still a valid JSON value, so it can be embedded as the unit's result when no result
  // line was written.
  if (at == std::string::npos) return "null";
  std::string object = lines.substr(at);
  while (!object.empty() && object.back() == '\n') object.pop_back();
  return object;
}

// Tells the slot of the command's steps, and keeps the command's result.
class UnitObserver : public OutputObserver {
 public:
  // Holds references: result is the outcome's own PortResult, so Resulted writes straight into
  // what RunUnit returns.
  UnitObserver(BenchJobWatch& w, PortResult& r) : watch(w), result(r) {}
  void Started(const std::string&, const std::string& operation, std::uint32_t totalBlocks) override {
    watch.Started(operation, totalBlocks);
  }
  void Progressed(const std::string&, std::uint32_t done, std::uint32_t total) override {
    watch.Progressed(done, total);
  }
  void Resulted(const PortResult& r) override { result = r; }

 private:
  BenchJobWatch& watch;
  PortResult& result;
};

}  // namespace

std::string* WrittenFile(CliRequest& job) {
  // This returns a pointer into the request so the caller can rename the file in place. For Read,
  // files must hold at least one entry.
  if (job.command == CliCommand::Read) return &job.files.front();
  if (job.command == CliCommand::Upgrade && job.backup) return &*job.backup;
  return nullptr;
}

SavingTimes JobRebootTimes(const CliRequest& job) {
  SavingTimes times;
  times.quietMs = DEFAULT_REBOOT_DELAY_MS;
  // The default is used both when no delay was given and when the given delay fails to parse.
  if (job.rebootDelay) times.quietMs = ParseRebootDelay(*job.rebootDelay).value_or(DEFAULT_REBOOT_DELAY_MS);
  times.answerMs = RestartAnswerLimitMs();
  return times;
}

std::string CommandUnitJob::Operation() const { return CommandName(job.command); }

BenchUnitOutcome CommandUnitJob::RunUnit(std::uint32_t number, const std::string& device, BenchJobWatch& watch) {
  // A copy is taken so each unit's device, file and label changes never carry over to the next
  // unit.
  CliRequest unit = job;
  unit.devices = {device};
  BenchUnitOutcome outcome;
  if (std::string* file = WrittenFile(unit)) {
    *file = UnitFile(*file, target, number);
    outcome.file = *file;
  }
  std::string label = unit.label;
  FillPlaceholder(label, UNIT_PLACEHOLDER, std::to_string(number));
  unit.label = label;
  // Output is forced to JSON into a private buffer, so the result line that ResultObject looks for
  // is written whatever mode the bench runs in.
  unit.output = OutputMode::Json;

  std::ostringstream out;
  std::ostringstream err;
  OutputStreams streams{out, err};
  PortResult& result = outcome.result;
  UnitObserver observer(watch, result);
  streams.observer = &observer;
  result.port = target.label;
  result.operation = Operation();
  int exitCode = EXIT_OK;
  try {
    exitCode = RunCommand(unit, streams);
  } catch (const EarlyFailure& failure) {
    // An early failure is written into the same buffer, so the ResultObject scan below reads from
    // it as from any other run.
    exitCode = StopExitCode(failure.exitCode);
    result.exitCode = exitCode;
    result.message = failure.message;
    out << JsonFailure(result.operation, exitCode, failure.message);
  }
  // An ok result from the observer is overridden by a failing return code. A failing code the
  // observer already set is kept.
  if (result.exitCode == EXIT_OK && exitCode != EXIT_OK) result.exitCode = exitCode;
  outcome.resultJson = ResultObject(out.str());
  return outcome;
}

void CommandUnitJob::RecordAttention(const BenchUnitIssue& issue, std::uint32_t unit, const std::string& device) {
  // Nothing is recorded when recording is disabled by the request's options.
  const RecordPlace place = ChooseRecordPlace(job.record, job.noRecord);
  if (!place.enabled) return;
  RecordEntry entry;
  entry.program = job.program;
  entry.operation = CommandName(job.command);
  entry.event = "attention";
  entry.port = target.label;
  entry.device = DeviceBehind(device);
  entry.usbSerial = UsbSerialNumber(device);
  entry.file = issue.backup;
  entry.result = "needs attention";
  // The entry is always filed as a receiver failure with the "needs attention" result, whatever
  // the command was.
  entry.exitCode = EXIT_RECEIVER;
  entry.message = "unit " + std::to_string(issue.unit) + " " + issue.what;
  if (!job.label.empty()) {
    // The label's placeholders are filled with this unit's number and the port's file name.
    entry.label = ExpandLabel(job.label, unit, PortFileName(target));
  }
  // A line that cannot be written leaves the unit in the summary and the view all the same.
  static_cast<void>(AppendRecord(place, entry));
}

}  // namespace morvane
