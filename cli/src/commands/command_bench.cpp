// SPDX-License-Identifier: GPL-3.0-or-later
// bench: the job given after "--" run on each port for every receiver that
// comes, one unit after another (a BenchSlot per port), once what can be
// checked before the first unit is: the job's words, its folders, its image,
// its ports.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <thread>

#include "bench/bench_display.h"
#include "bench/bench_unit_job.h"
#include "cli/arguments.h"
#include "cli/bench_run.h"
#include "service/transfer_line.h"
#include "cli/display_text.h"
#include "link/port_error.h"
#include "link/port_list.h"
#include "base/utc_time.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/exit_codes.h"
#include "cli/stop_request.h"
#include "cli/command_table.h"
#include "command_line/early_failure.h"
#include "ports/port_files.h"
#include "ports/requested_ports.h"
#include "rom_files/read_to_file.h"
#include "rom_files/image_input.h"
#include "service/receiver_wait.h"
#include "base/placeholders.h"
#include "base/utf8_path.h"

namespace morvane {

namespace {

// "20261213T142501Z": the unit's start, UTC, as a file name holds it on every system.
std::string TimeStamp() { return FileTimeStamp(std::time(nullptr)); }

// "connect, identify, ... or key": the commands a unit's job can be, those
// that talk to the one receiver at their port themselves.
std::string JobCommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : CommandTable()) {
    if (row.waits) names.push_back(row.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

// The job's words parsed as a command line of their own, for one port.
CliRequest ParseJob(const CliRequest& bench, const PortTarget& target) {
  for (const std::string& word : bench.job) {
    if (word == "-p" || word == "--port" || word.rfind("--port=", 0) == 0) {
      FailUsage("the job takes no -p: bench gives it each port of its own -p in turn.");
    }
  }
  std::vector<const char*> argv{"morvane-cli"};
  for (const std::string& word : bench.job) argv.push_back(word.c_str());
  argv.push_back("-p");
  argv.push_back(target.label.c_str());
  std::ostringstream out;
  std::ostringstream err;
  int exitCode = EXIT_OK;
  std::optional<CliRequest> job = ParseArguments(static_cast<int>(argv.size()), argv.data(), out, err, exitCode);
  if (!job) {
    std::string why = err.str();
    if (why.rfind("morvane-cli: ", 0) == 0) why = why.substr(13);
    while (!why.empty() && why.back() == '\n') why.pop_back();
    FailEarly(EXIT_USAGE, "the job after -- cannot run: " + (why.empty() ? std::string("it asks for help") : why));
  }
  if (!RowOf(job->command).waits) {
    FailUsage("the job must talk to a receiver (" + JobCommandNames() + "), not " + CommandName(job->command) + ".");
  }
  if ((job->command == CliCommand::Read || job->command == CliCommand::Upgrade) &&
      job->files.front() == STANDARD_STREAM) {
    FailUsage("the job's FILE must be a file: standard input or output serves one unit only.");
  }
  if (bench.record && !job->record) job->record = bench.record;
  job->noRecord = job->noRecord || bench.noRecord;
  if (job->label.empty()) job->label = bench.label;
  job->program = bench.program;
  return *job;
}

// Each unit writes a file of its own: the name must change from unit to unit.
void CheckUnitNames(CliRequest& job, const std::vector<PortTarget>& targets) {
  std::string* file = WrittenFile(job);
  if (file == nullptr) return;
  std::error_code ignored;
  if (std::filesystem::is_directory(Utf8Path(*file), ignored)) {
    *file = PathUtf8(Utf8Path(*file) / "{port}-{n}-{time}.bin");
  }
  if (!HasPlaceholder(*file, UNIT_PLACEHOLDER) && !HasPlaceholder(*file, TIME_PLACEHOLDER)) {
    FailUsage("each unit writes a file of its own: " + *file +
              " must contain {n} (the unit's number on its port) or {time}, or name a folder.");
  }
  CheckFilePerPort(*file, targets, job.command == CliCommand::Read ? "FILE" : "BACKUP");
}

// Each unit writes into a folder that is there and takes files: checked for
// the first unit of each port, before anyone plugs a unit in.
void CheckUnitFolders(CliRequest& job, const std::vector<PortTarget>& targets) {
  std::string* file = WrittenFile(job);
  if (file == nullptr) return;
  for (const PortTarget& target : targets) {
    std::string name = *file;
    FillPlaceholder(name, UNIT_PLACEHOLDER, "1");
    FillPlaceholder(name, TIME_PLACEHOLDER, TimeStamp());
    std::filesystem::path folder = Utf8Path(PortFile(name, target)).parent_path();
    if (folder.empty()) folder = ".";
    const std::string reason = UnitFolderReason(PathUtf8(folder));
    if (reason.empty()) continue;
    FailEarly(EXIT_FILE, TerminalText(PathUtf8(folder)) + ": the units' files (" + TerminalText(*file) + ") cannot be written in this folder (" +
                             reason + "). The bench did not start: make the folder, or name another in the job, "
                             "and start it again.");
  }
}

// A port that is there and cannot be used (held by another program, no
// permission) is refused before anyone plugs a unit in; an adapter not yet
// plugged in is waited for as ever.
void CheckPorts(const std::vector<PortTarget>& targets) {
  for (const PortTarget& target : targets) {
    const std::string device = DeviceBehind(target.device);
    if (device.empty()) continue;
    // The open itself refuses a port another program holds, in every
    // program's one wording.
    const std::unique_ptr<TransferLine> line = MakeTransferLine();
    if (line->OpenForExchange(device)) continue;
    if (line->DeviceWasMissing() || ProbePort(device).state == PortState::NO_DEVICE) continue;
    PortTarget named = target;
    named.device = device;
    FailEarly(EXIT_PORT, line->OpenFailureText(named) + " The bench did not start.");
  }
}

}  // namespace

std::string UnitFolderReason(const std::string& folderName) {
  const std::filesystem::path folder = Utf8Path(folderName);
  std::error_code status;
  const std::filesystem::file_status found = std::filesystem::status(folder, status);
  if (!std::filesystem::exists(found)) {
    return status ? status.message() : std::make_error_code(std::errc::no_such_file_or_directory).message();
  }
  if (!std::filesystem::is_directory(found)) return std::make_error_code(std::errc::not_a_directory).message();
  // A file made and taken away again: the folder takes the units' files.
  const std::filesystem::path probe =
      folder / (".morvane-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".tmp");
  errno = 0;
  std::ofstream made(probe, std::ios::binary | std::ios::trunc);
  std::string reason;
  if (!made) reason = errno != 0 ? std::strerror(errno) : "it cannot be written";
  made.close();
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return reason;
}

int RunBench(const CliRequest& request, OutputStreams streams) {
  // The display is made once the checks pass: a refusal shows no bench lines.
  std::unique_ptr<BenchDisplay> display;
  return RunBenchWith(request, [&](const std::vector<BenchPort>& initial) -> BenchDisplay& {
    display = MakeBenchDisplay(request.output, streams, initial);
    return *display;
  });
}

int RunBenchWith(const CliRequest& request, const std::function<BenchDisplay&(const std::vector<BenchPort>&)>& view) {
  const auto targets = ResolvePorts(request.ports);
  CliRequest job = ParseJob(request, targets.front());
  CheckUnitNames(job, targets);
  // What can be checked before the first unit is: its folders, its image, its ports.
  CheckUnitFolders(job, targets);
  if (job.command == CliCommand::Upgrade || job.command == CliCommand::Verify) {
    if (job.files.front() != STANDARD_STREAM) {
      const RomImage image = LoadImage(job.files.front(), job);
      if (job.command == CliCommand::Upgrade) CheckImageSize(image, job.files.front(), job.ignoreSize);
    }
  }
  CheckPorts(targets);

  std::vector<BenchPort> initial;
  for (const PortTarget& target : targets) {
    initial.emplace_back();
    initial.back().port = target.label;
  }
  BenchDisplay& display = view(initial);

  std::vector<std::unique_ptr<CommandUnitJob>> jobs;
  std::vector<std::unique_ptr<BenchSlot>> loops;
  for (const PortTarget& target : targets) {
    CliRequest own = job;
    own.ports = {target.label};
    jobs.push_back(std::make_unique<CommandUnitJob>(own, target));
    loops.push_back(std::make_unique<BenchSlot>(*jobs.back(), target, request.count, display));
  }
  std::vector<std::thread> threads;
  for (auto& loop : loops) threads.emplace_back([&loop] { loop->Run(); });
  for (std::thread& t : threads) t.join();

  std::vector<BenchPort> ports;
  int exitCode = EXIT_OK;
  for (const auto& loop : loops) {
    ports.push_back(loop->Outcome());
    for (const int code : loop->Outcome().exitCodes) {
      if (exitCode == EXIT_OK && code != EXIT_OK) exitCode = code;
    }
  }
  // A port that failed, a unit that did not come back: not a success either.
  for (const BenchPort& port : ports) {
    if (exitCode == EXIT_OK && !port.portFailure.empty()) exitCode = EXIT_PORT;
  }
  for (const BenchPort& port : ports) {
    for (const BenchUnitIssue& issue : port.issues) {
      if (exitCode == EXIT_OK && issue.incomplete) exitCode = EXIT_RECEIVER;
    }
  }
  if (StopRequested()) exitCode = StopExitCode(EXIT_INTERRUPTED);
  display.Finish(ports, exitCode);
  return exitCode;
}

}  // namespace morvane
