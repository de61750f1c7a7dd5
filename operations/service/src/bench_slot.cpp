// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/bench_slot.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "base/utc_time.h"
#include "base/utf8_path.h"
#include "record/service_record.h"
#include "resources/product.h"
#include "service/line_clock.h"
#include "service/receiver_wait.h"
#include "service/result_codes.h"
#include "service/stop_request.h"

namespace morvane {

namespace {

// How often a slot's time is shown anew while nothing else changes.
constexpr auto TICK = std::chrono::seconds(1);

std::mutex timesMutex;
std::optional<SavingTimes> shortenedTimes;

std::string SecondsText(std::chrono::steady_clock::duration span) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count()) + " s";
}

}  // namespace


void SetSavingTimes(std::optional<SavingTimes> times) {
  std::lock_guard lock(timesMutex);
  shortenedTimes = times;
}

BenchSlot::BenchSlot(BenchJob& unitJob, const PortTarget& port, std::uint32_t units, BenchDisplay& view)
    : job(unitJob), target(port), count(units), display(view) {
  state.port = target.label;
}

SavingTimes BenchSlot::Times() const {
  {
    std::lock_guard lock(timesMutex);
    if (shortenedTimes) return *shortenedTimes;
  }
  return job.RebootTimes();
}

void BenchSlot::Run() {
  while (count == 0 || state.unit < count) {
    ++state.unit;
    state.waitingText.clear();
    Show(BenchState::Waiting);
    // Shown anew when it changes: the adapter missing, then the receiver silent.
    const ReceiverWaitOutcome waited = WaitForReceiver(target, std::nullopt, [&](const std::string& text) {
      // Not told again what the view shows already.
      if (text == (state.waitingText.empty() ? WaitingText(target) : state.waitingText)) return;
      state.waitingText = text;
      display.Changed(state, false);
    });
    if (waited.presence == ReceiverPresence::Stopped) return End("stopped while waiting for the receiver");
    if (waited.presence == ReceiverPresence::PortFailed) {
      // No unit was served: the port failed, not a unit. The others go on.
      --state.unit;
      state.portFailure = waited.message;
      return End("the port cannot be used");
    }
    // The unit is served, and then watched, at the device that answered:
    // a slot named by a link (a by-id name) may lose it for a moment while
    // udev settles a replug, and the unit is still there.
    PortTarget unitTarget = AnsweredTarget(target, waited);
    RunUnit(unitTarget.device);
    // A unit that took every block saves and reboots: the same unit until it
    // answers again. One cut short mid-upgrade does not reboot; it is listed
    // as holding incomplete software and, taken for the next unit, only gets
    // the upgrade it needs.
    if (result.receiverWritten == 1 && !answeredAfterWrite && !result.warning.empty()) {
      if (AwaitWrittenUnit(unitTarget) == Back::Left) {
        return End((StopRequested() ? std::string("stopped") : job.CountReachedText()) + "; unit " +
                   std::to_string(state.unit) + " needs attention");
      }
    }
    if (StopRequested()) return End("stopped");
    if (count != 0 && state.unit >= count) break;
    Show(BenchState::Leaving);
    // Its own device, not found again by a COM number that may move on.
    if (!WaitUntilGone(PortTarget{unitTarget.label, unitTarget.device, 0})) return End("stopped");
  }
  End(job.CountReachedText());
}

void BenchSlot::Started(const std::string& operation, std::uint32_t totalBlocks) {
  // The verify's wait begins where the last block went out.
  if (operation == "verify" && state.operation != "verify") writeEnded = std::chrono::steady_clock::now();
  if (operation == "verify" && totalBlocks == 0) {
    // The job's own verify leaves the unit alone while it saves and reboots,
    // then waits for its answer: the slot says so, with the job's own times.
    const SavingTimes times = job.RebootTimes();
    state.operation = operation;
    state.done = state.total = 0;
    state.savingSince = writeEnded;
    state.firstCheckMs = times.quietMs;
    state.attentionAfterMs = times.quietMs + times.answerMs;
    // Its result comes after the verify: the warning it will carry is true now.
    state.lastWarning = REBOOT_WARNING_TEXT;
    return Show(BenchState::Saving);
  }
  if (state.state == BenchState::Saving) {
    // It answered: the read back is work again.
    state.operation = operation;
    state.stepSince = std::chrono::steady_clock::now();
    state.done = 0;
    state.total = totalBlocks;
    return Show(BenchState::Working);
  }
  // A backup before an upgrade is a step of its own; a read's blocks are only its progress.
  const bool newStep = operation != state.operation;
  state.operation = operation;
  state.stepSince = std::chrono::steady_clock::now();
  state.done = 0;
  state.total = totalBlocks;
  display.Changed(state, !newStep);
}

void BenchSlot::Progressed(std::uint32_t done, std::uint32_t total) {
  state.done = done;
  state.total = total;
  display.Changed(state, true);
}

void BenchSlot::Show(BenchState next) {
  state.state = next;
  state.since = std::chrono::steady_clock::now();
  display.Changed(state, false);
}

void BenchSlot::End(const std::string& why) {
  state.endReason = why;
  Show(BenchState::Ended);
}

void BenchSlot::RunUnit(const std::string& device) {
  unitDevice = device;
  unitFile.clear();
  state.operation = job.Operation();
  state.done = state.total = 0;
  state.lastWarning.clear();
  writeEnded = {};
  Show(BenchState::Working);

  BenchUnitOutcome outcome = job.RunUnit(state.unit, device, *this);
  result = std::move(outcome.result);
  unitFile = outcome.file;
  if (writeEnded == std::chrono::steady_clock::time_point{}) writeEnded = std::chrono::steady_clock::now();
  answeredAfterWrite = result.restartAnswered;
  state.exitCodes.push_back(result.exitCode);
  state.lastResult = result.exitCode == EXIT_OK ? "ok - " + result.message : "failed - " + result.message;
  state.lastWarning = result.warning;
  if (result.exitCode != EXIT_OK) NoteIssue();
  display.UnitDone(state, result, outcome.resultJson);
}

// A unit that did not end ok; one that was written and did not take every
// block holds incomplete software.
void BenchSlot::NoteIssue() {
  BenchUnitIssue issue;
  issue.unit = state.unit;
  issue.time = RecordTimeNow();
  const bool allSent = !result.warning.empty() || answeredAfterWrite;
  issue.incomplete = result.receiverWritten == 1 && !allSent;
  issue.what = (issue.incomplete ? "incomplete software: " : "failed: ") + result.message;
  // A unit refused before its backup was read has none to name.
  std::error_code ignored;
  if (job.KeepsBackups() && std::filesystem::exists(Utf8Path(unitFile), ignored)) issue.backup = unitFile;
  state.issues.push_back(issue);
}

BenchSlot::Back BenchSlot::AwaitWrittenUnit(PortTarget& unitTarget) {
  using Steady = std::chrono::steady_clock;
  const SavingTimes times = Times();
  // It is left alone first: nothing is sent while it saves.
  const auto quiet = std::chrono::milliseconds(times.quietMs);
  const auto firstCheck = writeEnded + quiet;
  const auto deadline = firstCheck + std::chrono::milliseconds(times.answerMs);
  state.savingSince = writeEnded;
  state.firstCheckMs = static_cast<std::uint32_t>(quiet.count());
  state.attentionAfterMs = times.quietMs + times.answerMs;
  Show(BenchState::Saving);
  // Nothing is sent while it saves, not even after a stop: it is waited for.
  for (auto now = Steady::now(); now < firstCheck; now = Steady::now()) {
    LineClock::sleep_for(std::min<Steady::duration>(TICK, firstCheck - now));
    display.Changed(state, true);
  }
  // The last unit of its count, like a stop, ends the slot once it needs
  // attention: listed as such, not waited for without end.
  const bool last = count != 0 && state.unit >= count;
  ReturnWatch watch(target);
  for (;;) {
    if (state.state == BenchState::NeedsAttention && (StopRequested() || last)) return Back::Left;
    const ReceiverWaitOutcome back = watch.Check();
    if (back.presence == ReceiverPresence::Answered) {
      unitTarget = AnsweredTarget(target, back);
      return Back::Answered;
    }
    display.Changed(state, true);
    if (state.state == BenchState::Saving && Steady::now() >= deadline) NeedsAttention();
  }
}

void BenchSlot::NeedsAttention() {
  BenchUnitIssue issue;
  issue.unit = state.unit;
  issue.time = RecordTimeNow();
  issue.incomplete = true;
  const SavingTimes times = Times();
  const auto spent = std::chrono::steady_clock::now() - state.savingSince;
  issue.what = "did not come back after its upgrade: no answer in " + SecondsText(spent) +
               " after it was written (a reboot takes at most " +
               std::to_string((times.quietMs + times.answerMs) / 1000) +
               " s); it may hold incomplete software. Leave it on; switch it off and on once, and if it still "
               "does not answer, upgrade it again" +
               (job.KeepsBackups() && !unitFile.empty() ? " or restore its backup" : std::string()) +
               ".";
  if (job.KeepsBackups()) issue.backup = unitFile;
  state.issues.push_back(issue);
  Show(BenchState::NeedsAttention);
  display.Attention(state);
  job.RecordAttention(issue, state.unit, unitDevice.empty() ? target.device : unitDevice);
}

}  // namespace morvane
