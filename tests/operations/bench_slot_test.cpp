// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's slot engine driven as a window would drive it: a job of its own
// (no command line), a view that records the states, over a pseudo-terminal
// against the receiver emulator.
#include "service/bench_slot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/receiver_emulator.h"
#include "service/port_target.h"
#include "service/receiver_transfer.h"
#include "service/result_codes.h"
#include "service/stop_request.h"

namespace morvane {

namespace {

class NoProgress : public TransferProgress {
 public:
  void Start(const std::string&, const std::string&, std::uint32_t) override {}
  void Progress(const std::string&, std::uint32_t, std::uint32_t, std::uint64_t) override {}
  void Note(const std::string&, const std::string&) override {}
  void Passing(const std::string&, const std::string&) override {}
};

// Asks the unit for its variant; as a write when `writes`, and then the unit
// is switched off (it never comes back) when `silentAfter`.
class IdentifyJob : public BenchJob {
 public:
  IdentifyJob(ReceiverEmulator& unit, bool writes, bool silentAfter)
      : emulator(unit), writes_(writes), silentAfter_(silentAfter) {}
  std::string Operation() const override { return "identify"; }
  BenchUnitOutcome RunUnit(std::uint32_t unit, const std::string& device, BenchJobWatch& watch) override {
    units.push_back(unit);
    devices.push_back(device);
    watch.Started("identify", 0);
    NoProgress progress;
    const TransferOutcome asked = IdentifyReceiver(PortTarget{"slot", device, 0}, progress, "identify");
    BenchUnitOutcome outcome;
    outcome.result = MakeResult("identify", asked.exitCode, asked.exitCode == EXIT_OK ? "identified" : asked.message);
    if (writes_) {
      outcome.result.receiverWritten = 1;
      outcome.result.warning = "saving";
    }
    if (silentAfter_) emulator.PowerOff();
    return outcome;
  }
  SavingTimes RebootTimes() const override { return {0, 1500}; }
  std::string CountReachedText() const override { return "all units served"; }
  bool KeepsBackups() const override { return false; }
  void RecordAttention(const BenchUnitIssue&, std::uint32_t unit, const std::string&) override {
    attention.push_back(unit);
  }

  std::vector<std::uint32_t> units;
  std::vector<std::string> devices;
  std::vector<std::uint32_t> attention;

 private:
  ReceiverEmulator& emulator;
  bool writes_;
  bool silentAfter_;
};

// Records each new state; takes the unit away when the slot waits for it to
// go, and brings the next one when the slot waits for it.
class RecordingView : public BenchDisplay {
 public:
  explicit RecordingView(ReceiverEmulator& unit) : emulator(unit) {}
  void Changed(const BenchPort& port, bool progressOnly) override {
    if (progressOnly) return;
    std::lock_guard lock(mutex);
    if (states.empty() || states.back() != port.state) states.push_back(port.state);
    if (port.state == BenchState::Leaving) emulator.PowerOff();
    if (port.state == BenchState::Waiting && port.unit > 1) emulator.PowerOn();
  }
  void UnitDone(const BenchPort&, const PortResult& result, const std::string&) override {
    std::lock_guard lock(mutex);
    codes.push_back(result.exitCode);
  }
  void Attention(const BenchPort&) override {}
  void Finish(const std::vector<BenchPort>&, int) override {}

  std::mutex mutex;
  std::vector<BenchState> states;
  std::vector<int> codes;

 private:
  ReceiverEmulator& emulator;
};

using S = BenchState;

TEST(BenchSlotEngine, RunsTheProgramsJobOnEachUnitAndNeverWritesAUnitTwice) {
  struct Case {
    const char* name;
    bool writes, silentAfter;
    std::uint32_t units;
    std::vector<BenchState> states;
    std::vector<std::uint32_t> jobRuns;  // the unit number of each run of the job
    std::vector<std::uint32_t> attention;
    std::string endReason;
  };
  const Case cases[] = {
      {"two units, each gone before the next",
       false, false, 2,
       {S::Waiting, S::Working, S::Leaving, S::Waiting, S::Working, S::Ended},
       {1, 2}, {}, "all units served"},
      {"a written unit is awaited until it answers again",
       true, false, 1,
       {S::Waiting, S::Working, S::Saving, S::Ended},
       {1}, {}, "all units served"},
      {"a written unit that stays silent needs attention, and is not taken for the next",
       true, true, 2,
       {S::Waiting, S::Working, S::Saving, S::NeedsAttention, S::Ended},
       {1}, {1}, "stopped; unit 1 needs attention"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStopRequest();
    EmulatorOptions options;
    options.fast = true;
    options.variant = 0;
    ReceiverEmulator emulator(options);
    std::string error;
    ASSERT_TRUE(emulator.Start(error)) << error;
    IdentifyJob job(emulator, c.writes, c.silentAfter);
    RecordingView view(emulator);
    BenchSlot slot(job, PortTarget{"slot", emulator.LinkPath(), 0}, c.units, view);
    // A slot of endless count with a silent unit ends only on a stop, once it needs attention.
    std::thread stopper;
    if (c.silentAfter) {
      stopper = std::thread([&] {
        for (;;) {
          {
            std::lock_guard lock(view.mutex);
            if (!view.states.empty() && view.states.back() == S::NeedsAttention) break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        RequestStop();
      });
    }
    slot.Run();
    if (stopper.joinable()) stopper.join();
    ClearStopRequest();
    emulator.Stop();

    EXPECT_EQ(view.states, c.states);
    EXPECT_EQ(job.units, c.jobRuns);
    for (const std::string& device : job.devices) EXPECT_EQ(device, emulator.DevicePath());
    EXPECT_EQ(job.attention, c.attention);
    EXPECT_EQ(slot.Outcome().endReason, c.endReason);
    EXPECT_EQ(view.codes, std::vector<int>(c.jobRuns.size(), EXIT_OK));
  }
}

}  // namespace

}  // namespace morvane
