// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C in the middle of a read and of an upgrade: no file, nothing more
// sent, the port released. In-process at a chosen block, and as the real
// program with a real SIGINT.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace {

using namespace std::chrono_literals;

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
  ReceiverEmulator& receiver = Emulator(StopAt("block-sent 40"));
  const CliRun run = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_INTERRUPTED);
  EXPECT_NE(run.err.find("interrupted"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
  EXPECT_FALSE(HasFrame(receiver, F_STOP));
  EXPECT_FALSE(HasFrame(receiver, F_READ_DONE));
  EXPECT_TRUE(PortIsFree(receiver.LinkPath()));
}

TEST_F(CliTest, StoppedUpgradeSendsNothingMoreAsACancelDoes) {
  ReceiverEmulator& receiver = Emulator(StopAt("block-received 40 bytes=4096"));
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_INTERRUPTED);
  // Whatever was still in the line has reached the emulator by then: the
  // command and at most the block that was on its way when the stop came.
  std::this_thread::sleep_for(200ms);
  EXPECT_LE(receiver.ReceivedBytes().size(), 12 + 42 * 4096u);
  EXPECT_FALSE(HasFrame(receiver, F_STOP));
  EXPECT_TRUE(PortIsFree(receiver.LinkPath()));
}

// The real program, its --json lines on a pipe.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<char*> argv{const_cast<char*>(MORVANE_CLI_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execv(MORVANE_CLI_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out = fds[0];
  }
  ~CliProcess() {
    if (pid > 0 && !reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }

  // Reads its standard output until `text` has appeared or `timeout` passed.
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

  int Interrupt() {
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid = -1;
  int out = -1;
  bool reaped = false;
  std::string seen;
};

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
    EXPECT_EQ(cli.Interrupt(), EXIT_INTERRUPTED);
    EXPECT_TRUE(PortIsFree(receiver.LinkPath()));
    EXPECT_FALSE(HasFrame(receiver, F_STOP));
    EXPECT_FALSE(receiver.WaitForEvent("complete", 300ms));
    if (command == "read") {
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);  // no file, no temporary file
    }
  }
}

}  // namespace
