// SPDX-License-Identifier: GPL-3.0-or-later
// --wait and the bench loop against emulators that come and go on a fixed
// link path, as receivers are switched on and off (or adapters plugged in
// and out) at a slot of the bench: the path is absent until a unit comes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <streambuf>
#include <thread>

#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "cli/port_target.h"
#include "ports/port_files.h"
#include "bench/bench_unit_job.h"
#include "service/receiver_wait.h"
#include "service/upgrade_verify.h"
#include "service/transfer_line.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::size_t ConnectChecks(const ReceiverEmulator& receiver) {
  const auto frames = receiver.FramesReceived();
  return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), F_CONNECT));
}

// Polls `done` until it holds, for at most `limit`.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The bench's own line of one port in its JSON summary.
std::string PortSummary(const std::string& out, const std::string& port) {
  const std::size_t summary = out.find("{\"event\":\"summary\"");
  if (summary == std::string::npos) return "";
  const std::size_t at = out.find("{\"port\":\"" + port + "\"", summary);
  return at == std::string::npos ? "" : out.substr(at, out.find('}', at) - at + 1);
}

class BenchTest : public CliTest {
 protected:
  // A written unit is left alone for no time and awaited 3 s before it needs
  // attention: the rules of a reboot without its minutes.
  void SetUp() override {
    CliTest::SetUp();
    SetSavingTimes(SavingTimes{0, 3000});
  }
  void TearDown() override {
    SetSavingTimes(std::nullopt);
    SetRestartAnswerLimit(std::nullopt);
    CliTest::TearDown();
  }

  // A unit at `slot`: an emulator whose link is the slot's path.
  std::unique_ptr<ReceiverEmulator> Unit(const std::string& slot, EmulatorOptions options = {}) {
    options.fast = true;
    options.linkPath = slot;
    if (options.variant < 0) options.variant = 0;
    auto unit = std::make_unique<ReceiverEmulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(unit->Start(error)) << error;
    return unit;
  }
};

// The receiver comes two seconds after the command started, its port with
// it; the command waits, says so, and then runs as it would have at once.
TEST_F(BenchTest, WaitRunsTheCommandOnceALateReceiverAnswers) {
  const std::string slot = Path("slot");
  struct Case {
    std::vector<std::string> args;
    const char* answer;
  };
  const Case cases[] = {
      {{"connect", "--wait"}, "connect ok!"},
      {{"identify", "--wait=30"}, "Fta 29 1 (variant 0)"},
      {{"read", Path("late.bin"), "--wait=30"}, "256/256 blocks read"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ReceiverEmulator> unit;
    std::thread powerOn([&] {
      std::this_thread::sleep_for(2s);
      unit = Unit(slot);
    });
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-p", slot, "--no-record"});
    const CliRun run = RunCliWith(args);
    powerOn.join();
    EXPECT_EQ(run.code, EXIT_OK) << run.err;
    // Its port was missing until it answered: the adapter is what was waited for.
    EXPECT_NE(run.err.find("waiting on " + slot + ": the adapter is missing (plug it in)"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("waiting for the receiver"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.answer), std::string::npos) << run.err;
    // The wait's own check, then the command's exchange.
    EXPECT_GE(ConnectChecks(*unit), 1u);
    unit->Stop();
  }
  EXPECT_EQ(FileBytes(dir / "late.bin"), RomFile(0, EmulatorFlashPattern(0)));
}

// COM1 named by MORVANE_COM1 at a device that is not there (its name holds an
// escape code): the waiting line names the device, escaped, as missing; once
// it appears with its receiver still off, the line turns to the receiver, and
// the receiver switched on after two lost checks is identified.
TEST_F(BenchTest, WaitSaysTheAdapterIsMissingUntilItsDeviceAppears) {
  const std::string slot = Path("adapter\x1b[2J");
  ::setenv("MORVANE_COM1", slot.c_str(), 1);
  std::atomic<ReceiverEmulator*> plugged{nullptr};
  std::atomic<int> lost{0};
  std::thread plugIn([&] {
    std::this_thread::sleep_for(1500ms);
    EmulatorOptions options;
    options.startOff = true;
    options.onEvent = [&](const std::string& line) {
      if (line == "ignored 12 off" && ++lost == 2) plugged.load()->PowerOn();
    };
    plugged.store(Unit(slot, options).release());
  });
  const CliRun run = RunCliWith({"identify", "--wait=60", "-p", "COM1", "--no-record"});
  plugIn.join();
  ::unsetenv("MORVANE_COM1");
  std::unique_ptr<ReceiverEmulator> unit(plugged.load());
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  const std::string shown = Path("adapter\\x1b[2J");
  const std::size_t missing = run.err.find("COM1: waiting on COM1: the adapter " + shown + " is missing (plug it in)");
  const std::size_t silent = run.err.find("COM1: waiting for the receiver on COM1 (power it on)");
  EXPECT_NE(missing, std::string::npos) << run.err;
  EXPECT_NE(silent, std::string::npos) << run.err;
  EXPECT_LT(missing, silent) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Fta 29 1 (variant 0)"), std::string::npos) << run.err;
  unit->Stop();
}

// A line that takes nothing written (its output stopped): each check's write
// gives up, but the device is there, so the wait is for the receiver, never
// for a missing adapter.
TEST_F(BenchTest, WaitOnALineThatTakesNothingIsNoMissingAdapter) {
  EmulatorOptions stopped;
  stopped.stoppedLine = true;
  ReceiverEmulator& receiver = Emulator(stopped);
  const CliRun run = RunCliWith({"identify", "--wait=1", "-p", receiver.LinkPath(), "--no-record"});
  EXPECT_EQ(run.code, EXIT_RECEIVER) << run.err;
  EXPECT_NE(run.err.find("waiting for the receiver on " + receiver.LinkPath() + " (power it on)"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("is missing"), std::string::npos) << run.err;
}

// The port is there from the start, the receiver behind it switched off: a
// command without --wait gives up after its first silence; with --wait it keeps
// checking, once a second, and the receiver switched on after five lost checks
// (longer than any reply is waited for) is identified.
TEST_F(BenchTest, WaitOutlastsAReceiverSwitchedOnAfterFiveSeconds) {
  EmulatorOptions options;
  options.startOff = true;
  std::atomic<ReceiverEmulator*> switched{nullptr};  // set once the emulator runs; its thread reads it
  std::atomic<int> lost{0};
  options.onEvent = [&](const std::string& line) {
    if (line == "ignored 12 off" && ++lost == 5) switched.load()->PowerOn();
  };
  ReceiverEmulator& receiver = Emulator(options);
  switched.store(&receiver);

  EmulatorOptions off;
  off.startOff = true;
  ReceiverEmulator& other = Emulator(off);
  const CliRun impatient = RunCliWith({"identify", "-p", other.LinkPath(), "--no-record"});
  EXPECT_EQ(impatient.code, EXIT_RECEIVER) << impatient.err;

  const CliRun run = RunCliWith({"identify", "--wait", "-p", receiver.LinkPath(), "--no-record"});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_NE(run.err.find("waiting for the receiver on " + receiver.LinkPath() + " (power it on)"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("Fta 29 1 (variant 0)"), std::string::npos) << run.err;
  EXPECT_EQ(lost, 5);
}

// A line whose device is missing at its open and there just after it, as a
// receiver's link is when the receiver is switched on at that very moment.
class DeviceJustAfterTheOpen : public TransferLine {
 public:
  bool OpenForExchange(const std::string& device) override {
    std::error_code ignored;
    std::filesystem::create_symlink("/dev/null", device, ignored);
    return false;
  }
  std::string OpenFailureText(const PortTarget& target) const override { return "no serial port " + target.device; }
  bool DeviceWasMissing() const override { return true; }
  bool WaitForBytes(std::uint32_t, std::uint32_t) override { return false; }
  std::uint32_t BytesWaiting() override { return 0; }
  std::uint32_t Read(void*, std::uint32_t) override { return 0; }
  std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
  std::uint32_t SendCommand(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override { return 0; }
};

// The open found no device, and the device is there when the failure is
// looked at: still a receiver to wait for, not a port that cannot be used.
TEST_F(BenchTest, ADeviceThatAppearsJustAfterAFailedOpenIsWaitedFor) {
  SetTransferLineFactory([] { return std::make_unique<DeviceJustAfterTheOpen>(); });
  const ReceiverWaitOutcome waited = WaitForReceiver(PortTarget{Path("slot"), Path("slot"), 0}, 1.0);
  SetTransferLineFactory({});
  EXPECT_EQ(waited.presence, ReceiverPresence::TimedOut) << waited.message;
}

// A receiver that stays silent is checked about once a second until the time
// runs out, then the failure says how long it waited and what to look at.
TEST_F(BenchTest, WaitGivesUpWhenTheTimeRunsOut) {
  EmulatorOptions silent;
  silent.silent = true;
  ReceiverEmulator& receiver = Emulator(silent);
  const CliRun run = RunCliWith({"--json", "identify", "--wait=3", "-p", receiver.LinkPath(), "--no-record"});
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  EXPECT_NE(run.out.find("no answer！ (no receiver answered on " + receiver.LinkPath() +
                         " within 3 s of waiting; check that it is switched on and its cable is in this port)"),
            std::string::npos) << run.out;
  EXPECT_GE(ConnectChecks(receiver), 2u);
  EXPECT_LE(ConnectChecks(receiver), 5u);
  // Nothing but checks, each ended as an unanswered connect is: no read was started.
  EXPECT_FALSE(HasFrame(receiver, F_READ));
}

TEST_F(BenchTest, RefusesAJobThatCannotServeUnitAfterUnit) {
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  const Case cases[] = {
      {{"bench", "-p", "/dev/a"}, "bench needs its job after --"},
      {{"bench", "-p", "/dev/a", "--", "read", Path("a.bin")}, "must contain {n} (the unit's number on its port) or {time}"},
      {{"bench", "-p", "/dev/a", "-p", "/dev/b", "--", "read", Path("{n}.bin")}, "must contain {port} or name a folder"},
      {{"bench", "-p", "/dev/a", "--", "upgrade", Path("new.bin"), "--backup", Path("old.bin")}, "old.bin must contain {n}"},
      {{"bench", "-p", "/dev/a", "--", "read", "-"}, "standard input or output serves one unit only"},
      {{"bench", "-p", "/dev/a", "--", "identify", "-p", "/dev/b"}, "the job takes no -p"},
      {{"bench", "-p", "/dev/a", "--", "history"}, "the job must talk to a receiver"},
      {{"bench", "-p", "/dev/a", "--", "read"}, "the job after -- cannot run: read needs a FILE"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCliWith(c.args);
    EXPECT_EQ(run.code, EXIT_USAGE) << c.why;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
  }
}

// Standard output that another thread may read while the run writes it: the
// technician of a test watches the bench's JSON events as one watches its lines.
class SharedText : public std::streambuf {
 public:
  std::string Text() const {
    std::lock_guard lock(mutex);
    return text;
  }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    std::lock_guard lock(mutex);
    text += static_cast<char>(c);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lock(mutex);
    text.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  mutable std::mutex mutex;
  std::string text;
};

// Four slots, three units each, one after another on each: every unit gets the
// image after its backup; at c the second unit refuses a block mid-upgrade, at d
// the second unit is unplugged mid-read. Neither holds up another slot or unit.
// Each slot's technician powers a unit on when the bench asks for it, and off
// once the bench is done with it.
TEST_F(BenchTest, FourSlotsThreeUnitsEachWithAFailedUpgradeAndAUnitGoneMidRead) {
  const std::vector<std::uint8_t> blocks(256 * 4096, 0x5A);
  WriteBytes(dir / "new.bin", RomFile(0, blocks));
  std::filesystem::create_directories(dir / "backups");
  const std::string record = Path("record.jsonl");
  const std::vector<std::string> slots{Path("a"), Path("b"), Path("c"), Path("d")};

  SharedText shared;
  std::ostream out(&shared);
  std::ostringstream err;
  std::atomic<bool> benchEnded{false};
  const auto said = [&](const std::string& slot, int unit, const char* state) {
    return shared.Text().find("\"port\":\"" + slot + "\",\"unit\":" + std::to_string(unit) + ",\"state\":\"" +
                              state + "\"") != std::string::npos;
  };
  std::vector<std::vector<std::vector<std::uint8_t>>> upgrades(slots.size());
  std::vector<std::thread> technicians;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    technicians.emplace_back([&, s] {
      for (int u = 1; u <= 3; ++u) {
        EXPECT_TRUE(Eventually([&] { return benchEnded || said(slots[s], u, "waiting"); })) << slots[s] << " " << u;
        EmulatorOptions options;
        const bool failsUpgrade = s == 2 && u == 2;
        const bool unpluggedMidRead = s == 3 && u == 2;
        if (failsUpgrade) {
          // The reply to the 20th block of the upgrade is one it does not accept.
          options.replyFault = ReplyFault::NotAccepted;
          options.faultReply = 20;
        }
        std::unique_ptr<ReceiverEmulator> unit = Unit(slots[s], options);
        if (unpluggedMidRead) {
          EXPECT_TRUE(unit->WaitForEvent("block-sent 31", 60s));
        } else {
          EXPECT_TRUE(Eventually([&] {
            return benchEnded || said(slots[s], u, "leaving") || said(slots[s], u, "ended");
          })) << slots[s] << " " << u;
        }
        upgrades[s].push_back(unit->UpgradeReceived());
        unit->Stop();
      }
    });
  }
  std::vector<const char*> argv{"morvane-cli", "--json", "bench"};
  for (const std::string& slot : slots) argv.insert(argv.end(), {"-p", slot.c_str()});
  const std::string image = Path("new.bin");
  const std::string backups = Path("backups/{port}-{n}.bin");
  argv.insert(argv.end(), {"--count", "3", "--record", record.c_str(), "--", "upgrade", image.c_str(), "--backup",
                           backups.c_str()});
  const int code = RunCli(static_cast<int>(argv.size()), argv.data(), OutputStreams{out, err, false});
  // No slot's device is there until its unit comes: each says its adapter is missing.
  for (const std::string& slot : slots) {
    EXPECT_NE(shared.Text().find("\"text\":\"waiting on " + slot + ": the adapter is missing (plug it in)\""),
              std::string::npos) << slot;
  }
  benchEnded = true;
  for (std::thread& t : technicians) t.join();
  const std::string output = shared.Text();

  EXPECT_EQ(code, EXIT_RECEIVER) << output;
  EXPECT_NE(PortSummary(output, slots[0]).find("\"units\":3,\"ok\":3,\"failed\":0,\"exit_codes\":[0,0,0]"),
            std::string::npos) << output;
  EXPECT_NE(PortSummary(output, slots[1]).find("\"units\":3,\"ok\":3,\"failed\":0,\"exit_codes\":[0,0,0]"),
            std::string::npos) << output;
  EXPECT_NE(PortSummary(output, slots[2]).find("\"units\":3,\"ok\":2,\"failed\":1,\"exit_codes\":[0," + std::to_string(EXIT_RECEIVER) + ",0]"),
            std::string::npos) << output;
  EXPECT_NE(PortSummary(output, slots[3]).find("\"units\":3,\"ok\":2,\"failed\":1,\"exit_codes\":[0," + std::to_string(EXIT_RECEIVER) + ",0]"),
            std::string::npos) << output;
  EXPECT_NE(output.find("\"operation\":\"bench\",\"ok\":false,\"exit_code\":" + std::to_string(EXIT_RECEIVER) +
                        ",\"ports\":["), std::string::npos)
      << output;

  // Each unit's result, as the job reports it, once per unit.
  EXPECT_EQ(Count(output, "{\"event\":\"unit\""), 12u) << output;
  EXPECT_NE(output.find("the receiver now holds incomplete software; upgrade it again before you switch it off."),
            std::string::npos) << output;

  const std::vector<std::uint8_t> oldSoftware = RomFile(0, EmulatorFlashPattern(0));
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const std::string port = PortFileName(*ResolvePort(slots[s]));
    for (std::size_t u = 1; u <= 3; ++u) {
      const auto backup = dir / "backups" / (port + "-" + std::to_string(u) + ".bin");
      SCOPED_TRACE(backup.string());
      if (s == 3 && u == 2) {
        // Unplugged mid-read: no backup, no part of one, and nothing sent.
        EXPECT_FALSE(std::filesystem::exists(backup));
        EXPECT_TRUE(upgrades[s][u - 1].empty());
        continue;
      }
      EXPECT_EQ(FileBytes(backup), oldSoftware);
      if (s == 2 && u == 2) {
        EXPECT_LT(upgrades[s][u - 1].size(), blocks.size());
      } else {
        EXPECT_EQ(upgrades[s][u - 1], blocks);
      }
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "backups"), {}), 11);

  // Each unit in the service record, as a run of its own would have it: its
  // start, its backup's end and its upgrade's end (the unit unplugged mid-read:
  // the upgrade's end says the receiver was not written).
  const std::string lines = [&] {
    std::ifstream in(record);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  EXPECT_EQ(Count(lines, "\"operation\":\"upgrade\",\"event\":\"started\""), 12u) << lines;
  EXPECT_EQ(Count(lines, "\"operation\":\"backup\",\"event\":\"ended\""), 12u) << lines;
  EXPECT_EQ(Count(lines, "\"operation\":\"upgrade\",\"event\":\"ended\""), 12u) << lines;
  EXPECT_EQ(Count(lines, "\"result\":\"failed\""), 3u) << lines;
}

// A receiver that took an upgrade goes silent while it saves and reboots, then
// answers again: the same unit, never taken for the next one and upgraded twice.
TEST_F(BenchTest, AReceiverRebootingAfterItsUpgradeIsNotTheNextUnit) {
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  const std::string slot = Path("slot");
  SharedText shared;
  std::ostream out(&shared);
  std::ostringstream err;
  const auto said = [&](const std::string& text) { return shared.Text().find(text) != std::string::npos; };
  std::unique_ptr<ReceiverEmulator> rebooted;
  std::thread technician([&] {
    std::unique_ptr<ReceiverEmulator> unit = Unit(slot);
    EXPECT_TRUE(unit->WaitForEvent("upgrade-complete", 60s));
    // It saves: gone from the line until the bench has seen it silent.
    EXPECT_TRUE(Eventually([&] { return said("\"state\":\"saving\""); }));
    unit->Stop();
    rebooted = Unit(slot);
    EXPECT_TRUE(Eventually([&] { return said("\"unit\":1,\"state\":\"leaving\""); }));
    rebooted->Stop();
    EXPECT_TRUE(Eventually([&] { return said("\"unit\":2,\"state\":\"waiting\""); }));
    RequestStop();
  });
  const std::string image = Path("new.bin");
  const std::vector<const char*> argv{"morvane-cli", "--json", "bench", "-p", slot.c_str(), "--no-record", "--",
                                      "upgrade", image.c_str()};
  const int code = RunCli(static_cast<int>(argv.size()), argv.data(), OutputStreams{out, err, false});
  technician.join();
  EXPECT_EQ(code, EXIT_INTERRUPTED);
  EXPECT_EQ(Count(shared.Text(), "{\"event\":\"unit\""), 1u) << shared.Text();
  // The rebooted receiver was only asked whether it is there.
  ASSERT_TRUE(rebooted);
  for (const Frame12& frame : rebooted->FramesReceived()) EXPECT_TRUE(frame == F_CONNECT || frame == F_STOP);
  EXPECT_GE(ConnectChecks(*rebooted), 1u);
}

// An upgrade with --verify waits for its own unit's reboot: the slot says it
// saves (DO NOT REMOVE, with the time to the verify's first check), not
// "verify" alone, and is working again once the unit answers and is read back.
TEST_F(BenchTest, AUnitSavingWithinItsVerifyIsShownSaving) {
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  EmulatorOptions rebooting;
  rebooting.rebootMs = 1500;
  std::unique_ptr<ReceiverEmulator> unit = Unit(Path("slot"), rebooting);
  const CliRun run = RunCliWith({"--json", "bench", "-p", Path("slot"), "--count", "1", "--no-record", "--",
                                 "upgrade", Path("new.bin"), "--verify", "--reboot-delay", "2"});
  EXPECT_EQ(run.code, EXIT_OK) << run.out;
  const std::size_t upgrade = run.out.find("\"state\":\"working\",\"text\":\"unit 1: upgrade\"");
  const std::size_t saving = run.out.find(
      "\"state\":\"saving\",\"text\":\"unit 1: saving and rebooting: leave it on (0:00; first check in 0:0");
  const std::size_t verify = run.out.find("\"state\":\"working\",\"text\":\"unit 1: verify");
  ASSERT_NE(upgrade, std::string::npos) << run.out;
  ASSERT_NE(saving, std::string::npos) << run.out;
  ASSERT_NE(verify, std::string::npos) << run.out;
  EXPECT_LT(upgrade, saving);
  EXPECT_LT(saving, verify);
  EXPECT_NE(run.out.find("\"marker\":\"DO NOT REMOVE\"", saving), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"verified\":true"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("needs-attention"), std::string::npos) << run.out;
}

// A slot named by a link (a USB adapter's by-id name) that udev takes away for
// a moment just after the unit answered, as it does while it settles a replug:
// the unit is served and then watched at the device that answered, so it is
// neither failed for a missing port nor, back again, taken for the next unit.
TEST_F(BenchTest, AUnitStaysOnTheDeviceThatAnsweredWhileItsLinkIsAway) {
  const std::string slot = Path("slot");
  SharedText shared;
  std::ostream out(&shared);
  std::ostringstream err;
  const auto said = [&](const std::string& text) { return shared.Text().find(text) != std::string::npos; };
  EmulatorOptions options;
  std::atomic<bool> linkTaken{false};
  options.onEvent = [&](const std::string& line) {
    if (line == "frame CMD_CONNECT" && !linkTaken.exchange(true)) std::filesystem::remove(slot);
  };
  std::unique_ptr<ReceiverEmulator> unit = Unit(slot, options);
  std::thread technician([&] {
    EXPECT_TRUE(Eventually([&] { return said("\"unit\":1,\"state\":\"leaving\""); })) << shared.Text();
    // The bench keeps asking this receiver whether it is still there.
    const std::size_t checks = ConnectChecks(*unit);
    EXPECT_TRUE(Eventually([&] { return ConnectChecks(*unit) >= checks + 2; }));
    EXPECT_FALSE(said("\"unit\":2,")) << shared.Text();
    unit->Stop();
    EXPECT_TRUE(Eventually([&] { return said("\"unit\":2,\"state\":\"waiting\""); })) << shared.Text();
    RequestStop();
  });
  const std::vector<const char*> argv{"morvane-cli", "--json", "bench", "-p", slot.c_str(), "--no-record", "--",
                                      "identify"};
  const int code = RunCli(static_cast<int>(argv.size()), argv.data(), OutputStreams{out, err, false});
  technician.join();
  EXPECT_EQ(code, EXIT_INTERRUPTED) << shared.Text();
  EXPECT_TRUE(linkTaken);
  EXPECT_EQ(Count(shared.Text(), "{\"event\":\"unit\""), 1u) << shared.Text();
  EXPECT_TRUE(said("\"unit\":1,\"ok\":true,\"exit_code\":0")) << shared.Text();
}

// Ctrl-C in each state of a slot: while the bench waits for a unit, while a
// unit is read, while one is upgraded, while an upgraded one saves and
// reboots, and while a served one waits to be taken away: the loop ends at
// once with 130, leaves no partial file, and an upgrade cut short says what
// the receiver now holds (one that was whole says nothing of the kind).
TEST_F(BenchTest, CtrlCWhileWaitingAndDuringAUnit) {
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  struct Case {
    const char* name;
    std::vector<std::string> job;
    const char* stopAt;   // the emulator's event at which Ctrl-C comes
    int nth;              // at its nth time
    bool silent;          // the unit never answers: the bench is still waiting
    int rebootMs;
    const char* says;
    const char* neverSays;
    bool awaitsReboot;    // the bench ended only once the unit was back from its reboot
  };
  const Case cases[] = {
      {"waiting", {"identify"}, "frame CMD_CONNECT", 1, true, 0,
       "\"state\":\"ended\",\"text\":\"ended: stopped while waiting for the receiver\"", nullptr, false},
      {"read", {"read", Path("out/{n}.bin")}, "block-sent 41", 1, false, 0, "\"exit_code\":130", nullptr, false},
      {"upgrade", {"upgrade", Path("new.bin")}, "block-received 41 bytes=4096", 1, false, 0,
       "the receiver now holds incomplete software", nullptr, false},
      // The bench's first check meets the saving receiver: a written unit is
      // waited for until it answers again, and the bench ends then.
      {"rebooting", {"upgrade", Path("new.bin")}, "ignored 12 rebooting", 1, false, 1500,
       "\"unit\":1,\"ok\":true,\"exit_code\":0", "incomplete software", true},
      // The wait's check, then the first of those that watch it go.
      {"leaving", {"identify"}, "frame CMD_CONNECT", 2, false, 0, "\"unit\":1,\"state\":\"leaving\"", nullptr, false},
  };
  std::filesystem::create_directories(dir / "out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStopRequest();
    EmulatorOptions options;
    options.silent = c.silent;
    options.rebootMs = c.rebootMs;
    const std::string event = c.stopAt;
    auto seen = std::make_shared<std::atomic<int>>(0);
    options.onEvent = [event, seen, nth = c.nth](const std::string& line) {
      if (line == event && ++*seen == nth) RequestStop();
    };
    std::unique_ptr<ReceiverEmulator> unit = Unit(Path(std::string("slot-") + c.name), options);
    std::vector<std::string> args{"--json", "bench", "-p", Path(std::string("slot-") + c.name), "--no-record", "--"};
    args.insert(args.end(), c.job.begin(), c.job.end());
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, EXIT_INTERRUPTED) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    if (c.neverSays != nullptr) {
      EXPECT_EQ(run.out.find(c.neverSays), std::string::npos) << run.out;
    }
    EXPECT_NE(run.out.find("\"event\":\"summary\""), std::string::npos) << run.out;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 0);
    // Ended at once, but for a receiver that saves and reboots: that one was
    // waited for, and never taken for a next unit.
    const auto events = unit->Events();
    const bool rebooted = std::any_of(events.begin(), events.end(),
                                      [](const std::string& line) { return line.rfind("rebooted", 0) == 0; });
    EXPECT_EQ(rebooted, c.awaitsReboot);
    if (c.awaitsReboot) {
      EXPECT_EQ(Count(run.out, "{\"event\":\"unit\""), 1u) << run.out;
    }
    unit->Stop();
  }
}

// A name a run before this one already took is kept: the unit's file gets a suffix.
TEST_F(BenchTest, AUnitNeverWritesOverAnEarlierFile) {
  std::filesystem::create_directories(dir / "out");
  WriteBytes(dir / "out" / "1.bin", {1, 2, 3});
  std::unique_ptr<ReceiverEmulator> unit = Unit(Path("slot"));
  const CliRun run = RunCliWith({"bench", "-p", Path("slot"), "--count", "1", "--no-record", "--", "read",
                                 Path("out/{n}.bin")});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_EQ(FileBytes(dir / "out" / "1.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(FileBytes(dir / "out" / "1-2.bin"), RomFile(0, EmulatorFlashPattern(0)));
  EXPECT_NE(run.err.find("summary:\n  " + Path("slot") + ": 1 unit, 1 ok, 0 failed"), std::string::npos) << run.err;
}

// Until the holder has the device open (its descriptor shows in /proc).
bool Holds(const ProcessHoldingDevice& holder, const std::string& device) {
  const std::string fd0 = "/proc/" + std::to_string(holder.Pid()) + "/fd/0";
  return Eventually([&] {
    std::error_code ignored;
    return std::filesystem::read_symlink(fd0, ignored) == device;
  }, 10s);
}

std::size_t EventCount(const ReceiverEmulator& receiver, const std::string& prefix) {
  const auto events = receiver.Events();
  return static_cast<std::size_t>(std::count_if(
      events.begin(), events.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// A unit written and then silent for longer than a reboot may take (its
// upgrade alone, or an upgrade whose verify ran out of time) is the same unit
// when it answers at last: it needs attention meanwhile, is never taken for
// gone, never backed up or upgraded a second time; the next unit is the one
// plugged in after it went. The record and the last screen name it first.
TEST_F(BenchTest, AUnitSilentLongerThanAnyRebootIsNeverServedTwice) {
  const std::vector<std::uint8_t> blocks(256 * 4096, 0x5A);
  WriteBytes(dir / "new.bin", RomFile(0, blocks));
  struct Case {
    const char* name;
    std::vector<std::string> job;
    int firstExit;  // the first unit's own result
  };
  const Case cases[] = {
      {"upgrade", {"upgrade", Path("new.bin"), "--backup", Path("bk-{n}.bin")}, EXIT_OK},
      {"verify",
       {"upgrade", Path("new.bin"), "--backup", Path("vbk-{n}.bin"), "--verify", "--reboot-delay", "0"},
       EXIT_RECEIVER},
  };
  // Each reboot takes 6 s; the bench awaits 2 s, the verify 1 s.
  SetSavingTimes(SavingTimes{0, 2000});
  SetRestartAnswerLimit(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStopRequest();
    const std::string slot = Path(std::string("slot-") + c.name);
    const std::string record = Path(std::string("record-") + c.name + ".jsonl");
    SharedText shared;
    std::ostream out(&shared);
    std::ostringstream err;
    const auto said = [&](const std::string& text) { return shared.Text().find(text) != std::string::npos; };
    EmulatorOptions slow;
    slow.rebootMs = 6000;
    std::unique_ptr<ReceiverEmulator> first = Unit(slot, slow);
    std::unique_ptr<ReceiverEmulator> second;
    std::thread technician([&] {
      EXPECT_TRUE(Eventually([&] { return said("\"unit\":1,\"state\":\"needs-attention\""); })) << shared.Text();
      EXPECT_TRUE(Eventually([&] { return said("\"unit\":1,\"state\":\"leaving\""); })) << shared.Text();
      first->Stop();
      EXPECT_TRUE(Eventually([&] { return said("\"unit\":2,\"state\":\"waiting\""); })) << shared.Text();
      second = Unit(slot);
    });
    std::vector<std::string> args{"--json", "bench", "-p", slot, "--count", "2", "--record", record, "--"};
    args.insert(args.end(), c.job.begin(), c.job.end());
    std::vector<const char*> argv{"morvane-cli"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), OutputStreams{out, err, false});
    technician.join();
    const std::string output = shared.Text();

    // One upgrade each, both whole; the first unit answered after its reboot.
    EXPECT_EQ(EventCount(*first, "upgrade-complete"), 1u) << output;
    EXPECT_EQ(EventCount(*first, "rebooted"), 1u);
    ASSERT_TRUE(second);
    EXPECT_EQ(EventCount(*second, "upgrade-complete"), 1u);
    EXPECT_EQ(Count(output, "{\"event\":\"unit\""), 2u) << output;
    EXPECT_EQ(FileBytes(Path(c.job[3].substr(0, c.job[3].size() - 7) + "1.bin")), RomFile(0, EmulatorFlashPattern(0)));
    EXPECT_EQ(FileBytes(Path(c.job[3].substr(0, c.job[3].size() - 7) + "2.bin")), RomFile(0, EmulatorFlashPattern(0)));
    EXPECT_EQ(code, c.firstExit == EXIT_OK ? EXIT_RECEIVER : c.firstExit) << output;
    EXPECT_TRUE(said("\"unit\":1,\"ok\":" + std::string(c.firstExit == EXIT_OK ? "true" : "false"))) << output;
    EXPECT_TRUE(said("{\"event\":\"attention\"")) << output;
    EXPECT_NE(PortSummary(output, slot).find("\"units\":2"), std::string::npos) << output;
    EXPECT_TRUE(said("\"what\":\"did not come back after its upgrade")) << output;
    const std::string lines = [&] {
      std::ifstream in(record);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    EXPECT_EQ(Count(lines, "\"event\":\"attention\""), 1u) << lines;
    second->Stop();
  }
}

// --count 1 and an upgrade: the bench ends once its unit has answered after
// its reboot, not while it still saves; meanwhile the terminal's line says to
// leave it on, and a unit that never comes back is listed first at the end.
TEST_F(BenchTest, TheBenchEndsOnlyOnceItsLastWrittenUnitIsBack) {
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  EmulatorOptions saving;
  saving.rebootMs = 2000;
  std::unique_ptr<ReceiverEmulator> unit = Unit(Path("slot"), saving);
  SetSavingTimes(SavingTimes{0, 10000});
  const CliRun run = RunCliWith({"bench", "-p", Path("slot"), "--count", "1", "--no-record", "--", "upgrade",
                                 Path("new.bin")}, true);
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_EQ(EventCount(*unit, "rebooted"), 1u) << run.err;
  std::string unwrapped = run.err;
  for (std::size_t at; (at = unwrapped.find("\n    ")) != std::string::npos;) unwrapped.replace(at, 5, " ");
  // Told apart from a done slot at a glance, with the time it is given to answer.
  EXPECT_NE(unwrapped.find("DO NOT REMOVE " + Path("slot") +
                           ": unit 1: saving and rebooting: leave it on (0:00; checking for its answer, 0:"),
            std::string::npos) << run.err;
  EXPECT_NE(unwrapped.find(" left); 1 unit, 1 ok, 0 failed; last: ok - 256/256 blocks sent. Dont' power off during "
                           "Saving Data"),
            std::string::npos) << run.err;
  unit->Stop();

  // One that stays silent: the bench ends (--count 1, Ctrl-C) only once it needs attention.
  EmulatorOptions deaf;
  deaf.rebootMs = 600000;
  unit = Unit(Path("slot2"), deaf);
  SetSavingTimes(SavingTimes{0, 1500});
  const CliRun silent = RunCliWith({"bench", "-p", Path("slot2"), "--count", "1", "--no-record", "--", "upgrade",
                                    Path("new.bin"), "--backup", Path("b-{n}.bin")});
  EXPECT_EQ(silent.code, EXIT_RECEIVER) << silent.err;
  const std::size_t listed = silent.err.find("units that need attention:\n  " + Path("slot2") + " unit 1 (");
  EXPECT_NE(listed, std::string::npos) << silent.err;
  EXPECT_LT(listed, silent.err.find("summary:")) << silent.err;
  EXPECT_NE(silent.err.find("did not come back after its upgrade"), std::string::npos) << silent.err;
  EXPECT_NE(silent.err.find("backup: " + Path("b-1.bin")), std::string::npos) << silent.err;
  EXPECT_NE(silent.err.find("1 unit, 1 ok, 0 failed, 1 needs attention"), std::string::npos) << silent.err;
}

// Two slots, one unit each with the README's label: each unit its own label
// in the record; a unit of another variant fails, its slot says FAILED, and
// the end lists it with its whole reason and no backup (none was read).
TEST_F(BenchTest, AFailedUnitIsListedWholeAndEachUnitHasItsOwnLabel) {
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  const std::string record = Path("record.jsonl");
  std::unique_ptr<ReceiverEmulator> good = Unit(Path("a"));
  EmulatorOptions other;
  other.answerVariant = 2;
  std::unique_ptr<ReceiverEmulator> wrong = Unit(Path("b"), other);
  const CliRun run = RunCliWith({"bench", "-p", Path("a"), "-p", Path("b"), "--count", "1", "--record", record,
                                 "--label", "box 7 {port} unit {n}", "--", "upgrade", Path("new.bin"), "--backup",
                                 Path("b-{port}-{n}.bin")},
                                true);
  EXPECT_EQ(run.code, EXIT_RECEIVER) << run.err;
  std::string unwrapped = run.err;
  for (std::size_t at; (at = unwrapped.find("\n    ")) != std::string::npos;) unwrapped.replace(at, 5, " ");
  EXPECT_NE(unwrapped.find("FAILED " + Path("b") + ": ended: --count reached; 1 unit, 0 ok, 1 failed; last: failed - "
                           "software version incorrect！ pls send below information to your provider！"),
            std::string::npos) << run.err;
  const std::size_t listed = unwrapped.find("units that need attention:\n  " + Path("b") + " unit 1 (");
  ASSERT_NE(listed, std::string::npos) << run.err;
  const std::string row = unwrapped.substr(listed, unwrapped.find("\nsummary:", listed) - listed);
  EXPECT_NE(row.find("failed: software version incorrect！"), std::string::npos) << row;
  EXPECT_NE(row.find("The receiver was not written."), std::string::npos) << row;
  EXPECT_EQ(row.find("backup:"), std::string::npos) << row;
  EXPECT_EQ(row.find(Path("a")), std::string::npos) << row;

  const std::string lines = [&] {
    std::ifstream in(record);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  for (const char* slot : {"a", "b"}) {
    const std::string label = "\"label\":\"box 7 " + PortFileName(*ResolvePort(Path(slot))) + " unit 1\"";
    EXPECT_NE(lines.find(label), std::string::npos) << label << "\n" << lines;
  }
}

// What can fail before the first unit is checked at the start: a folder that
// is not there, an image that cannot be read, a port held by another program:
// refused with the reason, no unit counted.
TEST_F(BenchTest, RefusesAtTheStartWhatWouldFailEveryUnit) {
  // Longer than the 256 blocks its signature names: upgrade would refuse it.
  WriteBytes(dir / "big.bin", RomFile(0, std::vector<std::uint8_t>(512 * 4096, 0x42)));
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string why;
  };
  const Case cases[] = {
      {{"bench", "-p", Path("slot"), "--", "read", Path("no-folder/{n}.bin")}, EXIT_FILE,
       Path("no-folder") + ": the units' files (" + Path("no-folder/{n}.bin") +
           ") cannot be written in this folder (No such file or directory). The bench did not start"},
      {{"bench", "-p", Path("slot"), "--", "upgrade", Path("missing.bin"), "--backup", Path("{n}.bin")}, EXIT_FILE,
       Path("missing.bin")},
      {{"bench", "-p", Path("slot"), "--", "upgrade", Path("big.bin"), "--backup", Path("{n}.bin")}, EXIT_FILE,
       Path("big.bin") + ": file size error！ (the image holds more than its signature names"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCliWith(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("summary:"), std::string::npos) << run.err;
  }

  // Held at the start: refused at once.
  ReceiverEmulator& held = Emulator();
  {
    ProcessHoldingDevice holder(held.DevicePath());
    ASSERT_TRUE(Holds(holder, held.DevicePath()));
    const CliRun run = RunCliWith({"bench", "-p", held.DevicePath(), "--", "identify"});
    EXPECT_EQ(run.code, EXIT_PORT) << run.err;
    EXPECT_NE(run.err.find("The bench did not start."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("unit"), std::string::npos) << run.err;
  }
}

}  // namespace

}  // namespace morvane
