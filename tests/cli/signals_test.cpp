// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under signals: a file-size limit makes a failed write its
// own message instead of SIGXFSZ ending it, and SIGHUP (the terminal closed)
// stops it as cleanly as Ctrl-C does.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "cli_process.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

TEST_F(CliTest, AFileSizeLimitIsAWriteErrorWithNothingLeftBehind) {
  ReceiverEmulator& receiver = Emulator();
  WriteBytes(dir / "old.bin", {9, 9, 9});
  CliProcess cli({"read", Path("old.bin"), "--force", "-p", receiver.LinkPath()},
                 {.standardErrorToo = true, .fileSizeLimit = 500'000});
  EXPECT_EQ(cli.Finish(), EXIT_FILE) << cli.Output();
  EXPECT_NE(cli.Output().find("write file error!"), std::string::npos) << cli.Output();
  EXPECT_EQ(FileBytes(dir / "old.bin"), (std::vector<std::uint8_t>{9, 9, 9}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary file
}

TEST_F(CliTest, HangUpStopsAsCleanlyAsCtrlC) {
  EmulatorOptions slow;
  slow.delayMs = 5;
  ReceiverEmulator& receiver = Emulator(slow);
  CliProcess cli({"--json", "read", Path("rom.bin"), "-p", receiver.LinkPath()}, {.standardErrorToo = true});
  ASSERT_TRUE(cli.WaitForOutput("\"blocks\":20,", 10s));
  EXPECT_EQ(cli.Finish(SIGHUP), EXIT_HANGUP) << cli.Output();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
  EXPECT_FALSE(HasFrame(receiver, F_STOP));
  // The emulator still holds the line, so an exclusive flag left on would stay.
  const int fd = ::open(receiver.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(fd);
}

}  // namespace

}  // namespace morvane
