// SPDX-License-Identifier: GPL-3.0-or-later
// bench: the job given after "--" run on each port for every receiver that
// comes, one unit after another: wait for a receiver, run the job, report the
// unit, wait for it to go, and again, until --count units or a stop.

#include <ctime>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "bench_display.h"
#include "base/utc_time.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/stop_request.h"
#include "cli/command_table.h"
#include "early_failure.h"
#include "port_files.h"
#include "requested_ports.h"
#include "read_to_file.h"
#include "image_input.h"
#include "receiver_wait.h"
#include "base/utf8_path.h"

namespace morvane {

namespace {

constexpr std::string_view UNIT_PLACEHOLDER = "{n}";
// A receiver that took an upgrade saves it and reboots, silent meanwhile; it
// is given this long to answer again before its silence counts as gone.
constexpr double REBOOT_WAIT_S = 60;
constexpr std::string_view TIME_PLACEHOLDER = "{time}";

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// "20261213T142501Z": the unit's start, UTC, as a file name holds it on every system.
std::string TimeStamp() { return FileTimeStamp(std::time(nullptr)); }

// The file a job writes for each unit: read's FILE, upgrade's BACKUP.
std::string* WrittenFile(CliRequest& job) {
  if (job.command == CliCommand::Read) return &job.files.front();
  if (job.command == CliCommand::Upgrade && job.backup) return &*job.backup;
  return nullptr;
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
  switch (job->command) {
    case CliCommand::Connect:
    case CliCommand::Identify:
    case CliCommand::Read:
    case CliCommand::Verify:
    case CliCommand::Upgrade:
    case CliCommand::Key: break;
    default:
      FailUsage(std::string("the job must talk to a receiver (connect, identify, read, verify, upgrade or key), not ") +
                CommandName(job->command) + ".");
  }
  if ((job->command == CliCommand::Read || job->command == CliCommand::Upgrade) &&
      job->files.front() == STANDARD_STREAM) {
    FailUsage("the job's FILE must be a file: standard input or output serves one unit only.");
  }
  if (bench.record && !job->record) job->record = bench.record;
  job->noRecord = job->noRecord || bench.noRecord;
  if (job->label.empty()) job->label = bench.label;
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
  if (!Contains(*file, UNIT_PLACEHOLDER) && !Contains(*file, TIME_PLACEHOLDER)) {
    FailUsage("each unit writes a file of its own: " + *file +
              " must contain {n} (the unit's number on its port) or {time}, or name a folder.");
  }
  CheckFilePerPort(*file, targets, job.command == CliCommand::Read ? "FILE" : "BACKUP");
}

// The unit's file: {n} and {time} filled in, {port} by the job itself; a name
// already taken (a run before this one) gets "-2", "-3", ... before its extension.
std::string UnitFile(const std::string& pattern, const PortTarget& target, std::uint32_t unit) {
  std::string name = pattern;
  ReplaceAll(name, UNIT_PLACEHOLDER, std::to_string(unit));
  ReplaceAll(name, TIME_PLACEHOLDER, TimeStamp());
  const std::filesystem::path path = Utf8Path(PortFile(name, target));
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return PathUtf8(path);
  for (int suffix = 2;; ++suffix) {
    std::filesystem::path other = path;
    other.replace_filename(path.stem().native() + Utf8Path("-" + std::to_string(suffix)).native() +
                           path.extension().native());
    if (!std::filesystem::exists(other, ignored)) return PathUtf8(other);
  }
}

// One port's loop, and what its job reports, watched as it goes.
class PortLoop : public OutputObserver {
 public:
  PortLoop(const CliRequest& unitJob, const PortTarget& port, std::uint32_t units, BenchDisplay& shown)
      : job(unitJob), target(port), count(units), display(shown) {
    state.port = target.label;
  }

  void Run() {
    while (count == 0 || state.unit < count) {
      ++state.unit;
      Show(BenchState::Waiting);
      const ReceiverWaitOutcome waited = WaitForReceiver(target, std::nullopt);
      if (waited.presence == ReceiverPresence::Stopped) return End("stopped while waiting for the receiver");
      if (waited.presence == ReceiverPresence::PortFailed) {
        // Nothing can come through this port; the others go on.
        state.exitCodes.push_back(EXIT_PORT);
        state.lastResult = waited.message;
        return End(waited.message);
      }
      // The unit is served, and then watched, at the device that answered:
      // a slot named by a link (a by-id name) may lose it for a moment while
      // udev settles a replug, and the unit is still there.
      PortTarget unitTarget = AnsweredTarget(target, waited);
      RunUnit(unitTarget.device);
      if (StopRequested()) return End("stopped");
      if (count != 0 && state.unit >= count) break;
      if (result.exitCode == EXIT_OK && result.receiverWritten == 1) {
        // Silent while it saves: not gone, and never to be taken for the next unit.
        Show(BenchState::Rebooting);
        const ReceiverWaitOutcome back = WaitForReceiver(target, REBOOT_WAIT_S);
        if (back.presence == ReceiverPresence::Stopped) return End("stopped");
        if (back.presence != ReceiverPresence::Answered) continue;  // taken away before it answered
        unitTarget = AnsweredTarget(target, back);
      }
      Show(BenchState::Leaving);
      // Its own device, not found again by a COM number that may move on.
      if (!WaitUntilGone(PortTarget{unitTarget.label, unitTarget.device, 0})) return End("stopped");
    }
    End("--count reached");
  }

  const BenchPort& Outcome() const { return state; }

  void Started(const std::string&, const std::string& operation, std::uint32_t totalBlocks) override {
    // A backup before an upgrade is a step of its own; a read's blocks are only its progress.
    const bool newStep = operation != state.operation;
    state.operation = operation;
    state.done = 0;
    state.total = totalBlocks;
    display.Changed(state, !newStep);
  }
  void Progressed(const std::string&, std::uint32_t done, std::uint32_t total) override {
    state.done = done;
    state.total = total;
    display.Changed(state, true);
  }
  void Resulted(const PortResult& r) override { result = r; }

 private:
  void Show(BenchState next) {
    state.state = next;
    display.Changed(state, false);
  }
  void End(const std::string& why) {
    state.endReason = why;
    Show(BenchState::Ended);
  }

  void RunUnit(const std::string& device) {
    CliRequest unit = job;
    unit.devices = {device};
    if (std::string* file = WrittenFile(unit)) *file = UnitFile(*file, target, state.unit);
    std::string label = unit.label;
    ReplaceAll(label, UNIT_PLACEHOLDER, std::to_string(state.unit));
    unit.label = label;
    unit.output = OutputMode::Json;
    state.operation = CommandName(unit.command);
    state.done = state.total = 0;
    Show(BenchState::Running);

    std::ostringstream out;
    std::ostringstream err;
    OutputStreams streams{out, err};
    streams.observer = this;
    result = PortResult{};
    result.port = target.label;
    result.operation = state.operation;
    int exitCode = EXIT_OK;
    try {
      exitCode = RunCommand(unit, streams);
    } catch (const EarlyFailure& failure) {
      exitCode = StopExitCode(failure.exitCode);
      result.exitCode = exitCode;
      result.message = failure.message;
      out << JsonFailure(state.operation, exitCode, failure.message);
    }
    if (result.exitCode == EXIT_OK && exitCode != EXIT_OK) result.exitCode = exitCode;
    state.exitCodes.push_back(result.exitCode);
    state.lastResult = result.exitCode == EXIT_OK ? "ok - " + result.message : "failed - " + result.message;
    display.UnitDone(state, result, ResultObject(out.str()));
  }

  // The job's own result object: the last "result" line it wrote.
  static std::string ResultObject(const std::string& lines) {
    const std::size_t at = lines.rfind("{\"event\":\"result\"");
    if (at == std::string::npos) return "null";
    std::string object = lines.substr(at);
    while (!object.empty() && object.back() == '\n') object.pop_back();
    return object;
  }

  CliRequest job;
  PortTarget target;
  std::uint32_t count;
  BenchDisplay& display;
  BenchPort state;
  PortResult result;
};

}  // namespace

int RunBench(const CliRequest& request, OutputStreams streams) {
  const auto targets = ResolvePorts(request.ports);
  CliRequest job = ParseJob(request, targets.front());
  CheckUnitNames(job, targets);

  std::vector<BenchPort> initial;
  for (const PortTarget& target : targets) {
    initial.emplace_back();
    initial.back().port = target.label;
  }
  std::unique_ptr<BenchDisplay> display = MakeBenchDisplay(request.output, streams, initial);

  std::vector<std::unique_ptr<PortLoop>> loops;
  for (const PortTarget& target : targets) {
    CliRequest own = job;
    own.ports = {target.label};
    loops.push_back(std::make_unique<PortLoop>(own, target, request.count, *display));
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
  if (StopRequested()) exitCode = StopExitCode(EXIT_INTERRUPTED);
  display->Finish(ports, exitCode);
  return exitCode;
}

}  // namespace morvane
