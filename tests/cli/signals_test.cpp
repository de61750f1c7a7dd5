// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under signals: a file-size limit makes a failed write its
// own message instead of SIGXFSZ ending it, and SIGHUP, SIGTERM and SIGQUIT
// stop it as cleanly as Ctrl-C does.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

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

// Whether the device still carries an exclusive flag; the emulator holds the
// other end of the line, so a flag left on would stay.
bool ExclusiveFlagSet(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return true;
  int exclusive = -1;
  const bool set = ::ioctl(fd, TIOCGEXCL, &exclusive) != 0 || exclusive != 0;
  ::close(fd);
  return set;
}

// The terminal closed, kill, Ctrl-\: each stops the run as cleanly as Ctrl-C
// does, and the program ends with the shell's code for the signal.
TEST_F(CliTest, EveryStopSignalStopsAsCleanlyAsCtrlCWithItsOwnCode) {
  const struct {
    int signalNumber;
    int exitCode;
  } cases[] = {{SIGHUP, EXIT_HANGUP}, {SIGTERM, EXIT_TERMINATED}, {SIGQUIT, EXIT_QUIT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::strsignal(c.signalNumber));
    EmulatorOptions slow;
    slow.delayMs = 5;
    ReceiverEmulator& receiver = Emulator(slow);
    CliProcess cli({"--json", "read", Path("rom.bin"), "-p", receiver.LinkPath()}, {.standardErrorToo = true});
    ASSERT_TRUE(cli.WaitForOutput("\"blocks\":20,", 10s));
    EXPECT_EQ(cli.Finish(c.signalNumber), c.exitCode) << cli.Output();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
    EXPECT_FALSE(HasFrame(receiver, F_STOP));
    EXPECT_FALSE(ExclusiveFlagSet(receiver.DevicePath()));
  }
}

}  // namespace

}  // namespace morvane
