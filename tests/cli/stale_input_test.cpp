// SPDX-License-Identifier: GPL-3.0-or-later
// The rest of an interrupted block is still waiting when the next command
// opens the port: it must never be taken for that command's reply.

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace {

using namespace std::chrono_literals;

// True once the receiver has sent the block that answers the last
// acknowledgement it got, and nothing more came in for a while: the line is
// then quiet, with that block unread on the PC's side.
bool WaitUntilTheLineIsQuiet(const ReceiverEmulator& receiver) {
  const auto settled = [&] {
    const auto events = receiver.Events();
    const auto sent = std::count_if(events.begin(), events.end(),
                                    [](const std::string& e) { return e.rfind("block-sent ", 0) == 0; });
    const auto acks = std::count_if(events.begin(), events.end(),
                                    [](const std::string& e) { return e.rfind("frame VARIANT", 0) == 0; });
    return sent == acks + 1;
  };
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (settled()) {
      std::this_thread::sleep_for(100ms);
      if (settled()) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST_F(CliTest, CommandsRightAfterAnInterruptedReadSucceed) {
  EmulatorOptions options;
  // Only the first read is interrupted.
  auto stopped = std::make_shared<bool>(false);
  options.onEvent = [stopped](const std::string& line) {
    if (line == "block-sent 40" && !*stopped) {
      *stopped = true;
      RequestStop();
    }
  };
  ReceiverEmulator& receiver = Emulator(options);
  ASSERT_EQ(RunCliWith({"read", Path("first.bin"), "-p", receiver.LinkPath()}).code, EXIT_INTERRUPTED);
  ClearStopRequest();
  ASSERT_TRUE(WaitUntilTheLineIsQuiet(receiver));

  const CliRun connect = RunCliWith({"connect", "-p", receiver.LinkPath()});
  EXPECT_EQ(connect.code, EXIT_OK) << connect.err;
  const CliRun read = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath()});
  ASSERT_EQ(read.code, EXIT_OK) << read.err;
  EXPECT_EQ(FileBytes(dir / "rom.bin"), RomFile(0, receiver.Flash()));
}

}  // namespace
