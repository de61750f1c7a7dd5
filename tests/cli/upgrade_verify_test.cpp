// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade --verify: left alone while the receiver saves and reboots, then
// awaited with a connection check a second, read back and compared with the
// image; both SHA-256s in its result and the outcome in its record line.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "base/sha256.h"
#include "service/upgrade_verify.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  const std::string text = FileText(path);
  return {text.begin(), text.end()};
}

// Frames the receiver got after the upgrade's last CMD_STOP.
std::vector<Frame12> FramesAfterTheUpgrade(const ReceiverEmulator& receiver) {
  const auto frames = receiver.FramesReceived();
  const auto upgrade = std::find(frames.begin(), frames.end(), F_UPGRADE);
  const auto stop = std::find(upgrade, frames.end(), F_STOP);
  return stop == frames.end() ? std::vector<Frame12>{} : std::vector<Frame12>(stop + 1, frames.end());
}

std::size_t EventsStartingWith(const ReceiverEmulator& receiver, const std::string& head) {
  const auto events = receiver.Events();
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(head, 0) == 0; }));
}

// Waits until the receiver has reported `count` events that start with `head`.
bool WaitForEvents(const ReceiverEmulator& receiver, const std::string& head, std::size_t count) {
  for (int i = 0; i < 500; ++i) {
    if (EventsStartingWith(receiver, head) >= count) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

struct ThroughReboot {
  const char* name;
  int rebootMs;
  const char* delay;     // --reboot-delay
  bool backup;
  bool checksMeetTheReboot;  // the delay is shorter than the reboot: the first checks go unanswered
};

void PrintTo(const ThroughReboot& c, std::ostream* out) { *out << c.name; }

class UpgradeVerify : public CliTest, public ::testing::WithParamInterface<ThroughReboot> {};

TEST_P(UpgradeVerify, WaitsThroughTheRebootReadsItBackAndReportsVerified) {
  const ThroughReboot& c = GetParam();
  EmulatorOptions options;
  options.rebootMs = c.rebootMs;
  ReceiverEmulator& receiver = Emulator(options);
  const std::vector<std::uint8_t> old = receiver.Flash();
  const std::vector<std::uint8_t> blocks = EmulatorFlashPattern(2);  // other blocks for the same variant
  WriteBytes(dir / "new.bin", RomFile(0, blocks));
  const std::string record = Path("record.jsonl");
  std::vector<std::string> args{"--json", "upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--verify",
                                "--reboot-delay", c.delay, "--record", record};
  if (c.backup) args.insert(args.end(), {"--backup", Path("old.bin")});

  const CliRun run = RunCliWith(args);
  EXPECT_EQ(run.code, EXIT_OK) << run.out << run.err;
  const std::string sha = Sha256Hex(blocks);
  EXPECT_NE(run.out.find("\"operation\":\"upgrade\",\"ok\":true,\"exit_code\":0,\"message\":\"256/256 blocks sent; "
                         "verified after the restart: the receiver holds the image, 256/256 blocks equal.\""),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"image_sha256\":\"" + sha + "\",\"receiver_sha256\":\"" + sha +
                         "\",\"verified\":true,\"first_difference\":-1,\"differing_blocks\":0"),
            std::string::npos) << run.out;
  // The progress says what it waits for before the read back starts.
  EXPECT_NE(run.out.find("for it to save the new software and restart (nothing is sent meanwhile)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"operation\":\"verify\",\"total\":256"), std::string::npos) << run.out;

  // Nothing reached it while it saved unless the delay was shorter than its
  // reboot; then it was asked once a second until it answered.
  EXPECT_EQ(EventsStartingWith(receiver, "ignored ") > 0, c.checksMeetTheReboot) << ::testing::PrintToString(receiver.Events());
  // The read back has ended on the receiver's side too (after the backup's, if any).
  ASSERT_TRUE(WaitForEvents(receiver, "read-complete", c.backup ? 2 : 1));
  const std::vector<Frame12> after = FramesAfterTheUpgrade(receiver);
  ASSERT_GE(after.size(), 3u);
  EXPECT_TRUE(std::all_of(after.begin(), after.end() - 258, [](const Frame12& f) { return f == F_CONNECT; }));
  EXPECT_EQ(after[after.size() - 258], F_READ);
  EXPECT_EQ(after.back(), F_READ_DONE);
  EXPECT_EQ(receiver.Flash(), blocks);
  if (c.backup) {
    EXPECT_EQ(FileBytes(Path("old.bin")), RomFile(0, old));
  }

  const std::string lines = FileText(record);
  const std::size_t upgradeLine = lines.find("\"operation\":\"upgrade\",\"event\":\"ended\"");
  ASSERT_NE(upgradeLine, std::string::npos) << lines;
  const std::string line = lines.substr(upgradeLine, lines.find('\n', upgradeLine) - upgradeLine);
  EXPECT_NE(line.find("\"result\":\"ok\""), std::string::npos) << line;
  EXPECT_NE(line.find("verified after the restart"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, UpgradeVerify,
    ::testing::Values(ThroughReboot{"QuietThroughTheWholeReboot", 800, "1.5", false, false},
                      ThroughReboot{"ChecksUntilItAnswers", 2500, "0.5", false, true},
                      ThroughReboot{"AfterABackup", 800, "1.5", true, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The emulator takes the upgrade but keeps its old software: the image
// differs from it in block 4 only, and the verify names that block.
TEST_F(CliTest, UpgradeVerifyNamesTheFirstDifferingBlockWhenTheReceiverKeptItsOldSoftware) {
  EmulatorOptions options;
  options.rebootMs = 300;
  options.keepOld = true;
  ReceiverEmulator& receiver = Emulator(options);
  const std::vector<std::uint8_t> old = receiver.Flash();
  std::vector<std::uint8_t> blocks = old;
  blocks[3 * 4096 + 17] ^= 0xFF;
  WriteBytes(dir / "new.bin", RomFile(0, blocks));
  const std::string record = Path("record.jsonl");

  const CliRun run = RunCliWith({"--json", "upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--verify",
                                 "--reboot-delay", "0.5", "--record", record});
  EXPECT_EQ(run.code, EXIT_DIFFERENT) << run.out << run.err;
  EXPECT_NE(run.out.find("\"exit_code\":5,\"message\":\"256/256 blocks sent, but after its restart the receiver does "
                         "not hold them: first difference at block 4, 1 of 256 blocks differ.\""),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"image_sha256\":\"" + Sha256Hex(blocks) + "\",\"receiver_sha256\":\"" + Sha256Hex(old) +
                         "\",\"verified\":false,\"first_difference\":4,\"differing_blocks\":1"),
            std::string::npos) << run.out;
  EXPECT_TRUE(receiver.WaitForEvent("kept-old", 0ms));
  const std::string lines = FileText(record);
  EXPECT_NE(lines.find("\"result\":\"different\",\"exit_code\":5"), std::string::npos) << lines;
  // Every block was written all the same: the line names the image's blocks.
  EXPECT_NE(lines.find("\"sha256\":\"" + Sha256Hex(blocks) + "\""), std::string::npos) << lines;

  const CliRun text = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--verify",
                                  "--reboot-delay", "0.5", "--no-record"});
  EXPECT_EQ(text.code, EXIT_DIFFERENT);
  // The plain progress says what the wait is for, then counts the read back's blocks.
  EXPECT_NE(text.err.find(receiver.LinkPath() + ": verify: waiting for the receiver\n" + receiver.LinkPath() +
                          ": verify of 256 blocks\n"),
            std::string::npos) << text.err;
  EXPECT_NE(text.err.find(receiver.LinkPath() + ": 256/256 blocks sent, but after its restart the receiver does not "
                          "hold them: first difference at block 4, 1 of 256 blocks differ."),
            std::string::npos) << text.err;
}

// Ctrl-C while the receiver saves: every block is in, so no warning of
// incomplete software; the result says the verify did not run, keeps the
// warning not to switch off, and nothing more went to the receiver.
TEST_F(CliTest, StopDuringTheRebootWaitSaysTheUpgradeWasSentAndTheVerifyDidNotRun) {
  EmulatorOptions options;
  options.rebootMs = 60000;
  options.onEvent = [](const std::string& line) {
    if (line.rfind("rebooting ", 0) == 0) RequestStop();
  };
  ReceiverEmulator& receiver = Emulator(options);
  WriteBytes(dir / "new.bin", RomFile(0, EmulatorFlashPattern(2)));
  const std::string record = Path("record.jsonl");

  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--verify", "--record", record});
  EXPECT_EQ(run.code, EXIT_INTERRUPTED) << run.err;
  EXPECT_NE(run.err.find("256/256 blocks sent; interrupted while waiting for the receiver to restart: the upgrade was "
                         "sent, the verify did not run. Verify it later with morvane-cli verify. Dont' power off during Saving "
                         "Data.... The Receiver will Auto Reboot！"),
            std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("incomplete software"), std::string::npos) << run.err;
  EXPECT_TRUE(FramesAfterTheUpgrade(receiver).empty());
  EXPECT_EQ(EventsStartingWith(receiver, "ignored "), 0u);
  const std::string lines = FileText(record);
  EXPECT_NE(lines.find("\"result\":\"interrupted\""), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"sha256\":\"" + Sha256Hex(EmulatorFlashPattern(2)) + "\""), std::string::npos) << lines;
}

// Ctrl-C in the read back: the same honesty, and the receiver's read ends as a stopped read does.
TEST_F(CliTest, StopDuringTheReadBackSaysTheUpgradeWasSentAndTheVerifyDidNotFinish) {
  EmulatorOptions options;
  options.rebootMs = 200;
  // Only the read back sends blocks: the identification ends at the receiver's first answer.
  options.onEvent = [](const std::string& line) {
    if (line == "block-sent 41") RequestStop();
  };
  ReceiverEmulator& receiver = Emulator(options);
  WriteBytes(dir / "new.bin", RomFile(0, EmulatorFlashPattern(2)));

  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--verify", "--reboot-delay",
                                 "0.5", "--no-record"});
  EXPECT_EQ(run.code, EXIT_INTERRUPTED) << run.err;
  EXPECT_NE(run.err.find("256/256 blocks sent; interrupted while reading the restarted receiver back: the upgrade was "
                         "sent, the verify did not run to its end. Verify it later with morvane-cli verify."),
            std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("incomplete software"), std::string::npos) << run.err;
  // The receiver has restarted: the warning not to switch it off is over.
  EXPECT_EQ(run.err.find("morvane-cli verify. Dont' power off"), std::string::npos) << run.err;
}

struct BadRebootDelay {
  std::vector<std::string> args;
  const char* said;
};

TEST_F(CliTest, RebootDelayIsASecondsCountThatGoesWithVerify) {
  const BadRebootDelay cases[] = {
      {{"--reboot-delay", "5"}, "--reboot-delay goes with --verify"},
      {{"--verify", "--reboot-delay", "601"}, "--reboot-delay must be a number of seconds from 0 to 600, not \"601\"."},
      {{"--verify", "--reboot-delay", "-1"}, "not \"-1\"."},
      {{"--verify", "--reboot-delay"}, "--reboot-delay needs a number of seconds right after it, 0 to 600."},
      {{"--verify", "--reboot-delay", "1.2.3"}, "not \"1.2.3\"."},
      {{"--verify", "--reboot-delay", "1e3"}, "not \"1e3\"."},
      {{"--verify", "--reboot-delay", "1.2345"}, "not \"1.2345\"."},
      {{"--verify", "--reboot-delay", "600.001"}, "not \"600.001\"."},
      {{"--verify", "--reboot-delay", "1,5"}, "not \"1,5\"."},
      {{"--verify=yes"}, "--verify takes no value."},
  };
  for (const BadRebootDelay& c : cases) {
    std::vector<std::string> args{"upgrade", "new.bin", "-p", "COM1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, EXIT_USAGE) << ::testing::PrintToString(c.args);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

TEST(RebootDelay, SecondsAreReadWithUpToThreeDecimalsWhateverTheLocale) {
  const std::pair<const char*, std::uint32_t> good[] = {
      {"0", 0}, {"20", 20000}, {"1.5", 1500}, {"0.25", 250}, {"2.125", 2125}, {"600", 600000}, {"600.000", 600000}};
  for (const auto& [text, ms] : good) EXPECT_EQ(ParseRebootDelay(text), std::optional<std::uint32_t>(ms)) << text;
  for (const char* bad : {"", ".5", "5.", "1.2.3", "1,5", "+1", "1e3", "600.001", "1000", " 1"}) {
    EXPECT_EQ(ParseRebootDelay(bad), std::nullopt) << bad;
  }
}

}  // namespace

}  // namespace morvane
