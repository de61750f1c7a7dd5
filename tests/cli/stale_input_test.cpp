// SPDX-License-Identifier: GPL-3.0-or-later
// The rest of an interrupted block is still waiting, or still coming, when
// the next command opens the port: it must never be taken for that command's reply.

#include <memory>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace morvane {

namespace {

TEST_F(CliTest, CommandsRightAfterAnInterruptedReadSucceed) {
  EmulatorOptions options;
  // Only the first read is interrupted.
  auto stopped = std::make_shared<bool>(false);
  options.onEvent = [stopped](const std::string& line) {
    if (line == "block-sent 41" && !*stopped) {
      *stopped = true;
      RequestStop();
    }
  };
  ReceiverEmulator& receiver = Emulator(options);
  ASSERT_EQ(RunCliWith({"read", Path("first.bin"), "-p", receiver.LinkPath()}).code, EXIT_INTERRUPTED);
  ClearStopRequest();

  const CliRun connect = RunCliWith({"connect", "-p", receiver.LinkPath()});
  EXPECT_EQ(connect.code, EXIT_OK) << connect.err;
  const CliRun read = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath()});
  ASSERT_EQ(read.code, EXIT_OK) << read.err;
  EXPECT_EQ(FileBytes(dir / "rom.bin"), RomFile(0, receiver.Flash()));
}

}  // namespace

}  // namespace morvane
