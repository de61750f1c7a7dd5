// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under signals: a file-size limit makes a failed write its
// own message instead of SIGXFSZ ending it, and SIGHUP (the terminal closed)
// stops it as cleanly as Ctrl-C does.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace {

using namespace std::chrono_literals;

// morvane-cli with its standard output and error on one pipe; `fileSizeLimit`
// bytes (0: none) as `ulimit -f` would set it.
class Program {
 public:
  Program(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<char*> argv{const_cast<char*>(MORVANE_CLI_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      if (fileSizeLimit != 0) {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execv(MORVANE_CLI_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out = fds[0];
  }
  ~Program() {
    if (pid > 0 && !reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }

  // Reads its output until `text` has appeared (or the end, or `timeout`).
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (seen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // Its exit code, or minus the signal that ended it.
  int Finish(int signalNumber = 0) {
    if (signalNumber != 0) ::kill(pid, signalNumber);
    WaitForOutput("\x01", 20s);  // everything it wrote, up to its end
    int status = 0;
    ::waitpid(pid, &status, 0);
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  const std::string& Output() const { return seen; }

 private:
  pid_t pid = -1;
  int out = -1;
  bool reaped = false;
  std::string seen;
};

TEST_F(CliTest, AFileSizeLimitIsAWriteErrorWithNothingLeftBehind) {
  ReceiverEmulator& receiver = Emulator();
  WriteBytes(dir / "old.bin", {9, 9, 9});
  Program cli({"read", Path("old.bin"), "--force", "-p", receiver.LinkPath()}, 500'000);
  EXPECT_EQ(cli.Finish(), EXIT_FILE) << cli.Output();
  EXPECT_NE(cli.Output().find("write file error!"), std::string::npos) << cli.Output();
  EXPECT_EQ(FileBytes(dir / "old.bin"), (std::vector<std::uint8_t>{9, 9, 9}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary file
}

TEST_F(CliTest, HangUpStopsAsCleanlyAsCtrlC) {
  EmulatorOptions slow;
  slow.delayMs = 5;
  ReceiverEmulator& receiver = Emulator(slow);
  Program cli({"--json", "read", Path("rom.bin"), "-p", receiver.LinkPath()});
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
