// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C in the middle of a read and of an upgrade: no file, nothing more
// sent, the port released. In-process at a chosen block, and as the real
// program with a real SIGINT.

#include <signal.h>

#include <algorithm>
#include <chrono>

#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "cli_process.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

// CMD_STOP frames other than the one that ends an upgrade's identification
// (its first two frames: CMD_READ, CMD_STOP).
int StopsAfterTheIdentification(const ReceiverEmulator& receiver) {
  const auto frames = receiver.FramesReceived();
  const bool identified = frames.size() >= 2 && frames[0] == F_READ && frames[1] == F_STOP;
  return static_cast<int>(std::count(frames.begin() + (identified ? 2 : 0), frames.end(), F_STOP));
}

// Stops the run as Ctrl-C would once the emulator reports `event`.
EmulatorOptions StopAt(const std::string& event) {
  EmulatorOptions options;
  options.onEvent = [event](const std::string& line) {
    if (line == event) RequestStop();
  };
  return options;
}

bool PortIsFree(const std::string& device) {
  SerialPort port;
  return port.OpenDevice(device, 115200);
}

TEST_F(CliTest, StoppedReadLeavesNoFileSendsNothingMoreAndReleasesThePort) {
  ReceiverEmulator& receiver = Emulator(StopAt("block-sent 41"));
  const CliRun run = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_INTERRUPTED);
  EXPECT_NE(run.err.find("interrupted"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
  EXPECT_FALSE(HasFrame(receiver, F_STOP));
  EXPECT_FALSE(HasFrame(receiver, F_READ_DONE));
  EXPECT_TRUE(PortIsFree(receiver.LinkPath()));
}

TEST_F(CliTest, StoppedUpgradeSendsNothingMoreAsACancelDoes) {
  ReceiverEmulator& receiver = Emulator(StopAt("block-received 41 bytes=4096"));
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_INTERRUPTED);
  EXPECT_TRUE(PortIsFree(receiver.LinkPath()));
  // A stop frame sent now marks the end of what the run sent: once the
  // receiver reports it, everything before it has arrived. That is the
  // identification's read and stop, the command and at most the block that
  // was on its way when the stop came.
  SerialPort marker;
  ASSERT_TRUE(marker.OpenDevice(receiver.LinkPath(), 115200));
  ASSERT_EQ(marker.Write(F_STOP.data(), static_cast<std::uint32_t>(F_STOP.size())), F_STOP.size());
  ASSERT_TRUE(receiver.WaitForEvent("upgrade-stopped", 5s)) << "the run left a block unfinished";
  EXPECT_LE(receiver.ReceivedBytes().size() - F_STOP.size(), 3 * 12 + 42 * 4096u);
  EXPECT_EQ(StopsAfterTheIdentification(receiver), 1);  // the marker alone
}

TEST_F(CliTest, CtrlCInTheMiddleOfARealReadAndUpgrade) {
  for (const std::string command : {"read", "upgrade"}) {
    SCOPED_TRACE(command);
    EmulatorOptions slow;
    slow.delayMs = 5;  // about 1.5 s for the whole software, time enough to interrupt it
    ReceiverEmulator& receiver = Emulator(slow);
    const std::string file = Path(command + ".bin");
    if (command == "upgrade") WriteBytes(file, RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
    CliProcess cli({"--json", command, file, "-p", receiver.LinkPath()});
    ASSERT_TRUE(cli.WaitForOutput("\"blocks\":20,", 10s));
    EXPECT_EQ(cli.Finish(SIGINT), EXIT_INTERRUPTED);
    EXPECT_TRUE(PortIsFree(receiver.LinkPath()));
    EXPECT_EQ(StopsAfterTheIdentification(receiver), 0);
    EXPECT_FALSE(receiver.WaitForEvent("complete", 300ms));
    if (command == "read") {
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);  // no file, no temporary file
    }
  }
}

// The open waits for a quiet line before anything is sent: a Ctrl-C that
// came meanwhile (here: before the run) finds the command not yet sent.
TEST_F(CliTest, AStopDuringTheOpenSendsNoCommandAtAll) {
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const std::vector<std::string> commands[] = {
      {"read", Path("rom.bin")},
      {"verify", Path("new.bin")},
      {"upgrade", Path("new.bin")},
      {"upgrade", Path("new.bin"), "--backup", Path("old.bin")},
  };
  for (std::vector<std::string> args : commands) {
    SCOPED_TRACE(args.back());
    ReceiverEmulator& receiver = Emulator();
    args.insert(args.end(), {"-p", receiver.LinkPath()});
    RequestStop();
    const CliRun run = RunCliWith(args);
    ClearStopRequest();
    EXPECT_EQ(run.code, EXIT_INTERRUPTED) << run.err;
    EXPECT_FALSE(receiver.WaitForEvent("frame", 300ms));
    EXPECT_TRUE(receiver.ReceivedBytes().empty());
    EXPECT_TRUE(PortIsFree(receiver.LinkPath()));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "rom.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "old.bin"));
}

}  // namespace

}  // namespace morvane
