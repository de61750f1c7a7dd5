// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under signals: a file-size limit makes a failed write its
// own message instead of SIGXFSZ ending it, and SIGHUP, SIGTERM and SIGQUIT
// stop it as cleanly as Ctrl-C does.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <cstring>

#include "cli/exit_codes.h"
#include "cli_fixture.h"
#include "cli_process.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

// A limit below the image is known before the read, as a full disk is: the
// file's message with the system's reason, and nothing asked of the receiver.
TEST_F(CliTest, AFileSizeLimitBelowTheImageFailsBeforeTheRead) {
  const struct {
    const char* name;
    bool existing;
    const char* message;
  } cases[] = {{"existing file", true, "old.bin: write file error! (File too large)"},
               {"new file", false, "old.bin: create file error! (File too large)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "old.bin");
    if (c.existing) WriteBytes(dir / "old.bin", {9, 9, 9});
    ReceiverEmulator& receiver = Emulator();
    CliProcess cli({"read", Path("old.bin"), "--force", "-p", receiver.LinkPath()},
                   {.standardErrorToo = true, .fileSizeLimit = 500'000});
    EXPECT_EQ(cli.Finish(), EXIT_FILE) << cli.Output();
    EXPECT_NE(cli.Output().find(c.message), std::string::npos) << cli.Output();
    EXPECT_TRUE(receiver.FramesReceived().empty()) << cli.Output();
    if (c.existing) {
      EXPECT_EQ(FileBytes(dir / "old.bin"), (std::vector<std::uint8_t>{9, 9, 9}));
    }
    // No temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), c.existing ? 1 : 0);
  }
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
    EXPECT_NE(cli.Output().find("\"event\":\"result\""), std::string::npos) << cli.Output();
    EXPECT_NE(cli.Output().find("\"exit_code\":" + std::to_string(c.exitCode) + ","), std::string::npos)
        << cli.Output();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);
    EXPECT_FALSE(HasFrame(receiver, F_STOP));
    EXPECT_FALSE(ExclusiveFlagSet(receiver.DevicePath()));
  }
}

// A real Ctrl-C to the bench while one slot's unit is being upgraded and the
// other slot waits for its unit: both end at once, the upgraded unit's backup
// is whole and alone (no temporary file), the upgrade cut short says what the
// receiver now holds, and the summary says why each port ended.
TEST_F(CliTest, CtrlCStopsTheBenchMidUpgradeAndWhileWaiting) {
  std::filesystem::create_directories(dir / "out");
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  EmulatorOptions slow;
  slow.delayMs = 5;
  ReceiverEmulator& receiver = Emulator(slow);
  const std::string empty = Path("empty-slot");
  CliProcess cli({"--json", "bench", "-p", receiver.LinkPath(), "-p", empty, "--no-record", "--", "upgrade",
                  Path("new.bin"), "--backup", Path("out/{port}-{n}.bin")},
                 {.standardErrorToo = true});
  ASSERT_TRUE(cli.WaitUntilCatching(SIGINT, 10s));
  ASSERT_TRUE(receiver.WaitForEvent("block-received 21 bytes=4096", 60s)) << cli.Output();
  EXPECT_EQ(cli.Finish(SIGINT), EXIT_INTERRUPTED) << cli.Output();
  const std::string& out = cli.Output();
  EXPECT_NE(out.find("the receiver now holds incomplete software"), std::string::npos) << out;
  EXPECT_NE(out.find("\"ended\":\"stopped\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"ended\":\"stopped while waiting for the receiver\""), std::string::npos) << out;
  EXPECT_NE(out.find("{\"event\":\"summary\""), std::string::npos) << out;
  const auto files = std::distance(std::filesystem::directory_iterator(dir / "out"), {});
  ASSERT_EQ(files, 1);
  EXPECT_EQ(FileBytes(std::filesystem::directory_iterator(dir / "out")->path()),
            RomFile(0, EmulatorFlashPattern(0)));
}

// SIGKILL leaves a pty's exclusive flag on while the other end (here this
// test) holds the line: connect and ports both say what it is, in one wording,
// and who to restart.
TEST_F(CliTest, AFlagLeftByAKilledProgramIsToldByConnectAndPortsAlike) {
  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(::grantpt(controller), 0);
  ASSERT_EQ(::unlockpt(controller), 0);
  const std::string device = ::ptsname(controller);
  // The flag as a killed program leaves it: set by a child that ends without clearing it.
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ::_exit(fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::ifstream commFile("/proc/self/comm");
  std::string comm;
  std::getline(commFile, comm);
  const std::string told = "locked by a program that ended: restart " + comm + " (pid " +
                           std::to_string(::getpid()) + ") at the other end of the line to clear it";

  CliProcess connect({"connect", "-p", device}, {.standardErrorToo = true});
  EXPECT_EQ(connect.Finish(), EXIT_PORT);
  EXPECT_NE(connect.Output().find("open port " + device + " error! (" + told + ")\n"), std::string::npos)
      << connect.Output();
  ::setenv("MORVANE_COM1", device.c_str(), 1);
  CliProcess ports({"ports"});
  ::unsetenv("MORVANE_COM1");
  EXPECT_EQ(ports.Finish(), EXIT_OK);
  EXPECT_NE(ports.Output().find("COM1\t" + device + "\tnamed by MORVANE_COM1\t" + told + "\n"), std::string::npos)
      << ports.Output();
  ::close(controller);
}

// `sleep 30 | morvane-cli upgrade - -p PORT`: the first Ctrl-C ends the wait
// for the image, and nothing goes to the receiver.
TEST_F(CliTest, CtrlCEndsTheWaitForAnImageOnASilentPipe) {
  ReceiverEmulator& receiver = Emulator();
  CliProcess cli({"--json", "upgrade", "-", "-p", receiver.LinkPath()},
                 {.standardErrorToo = true, .input = CliProcess::Input::SilentPipe});
  ASSERT_TRUE(cli.WaitUntilCatching(SIGINT, 10s));
  ::kill(cli.Pid(), SIGINT);
  ASSERT_TRUE(cli.WaitForOutput("\"exit_code\":130", 10s)) << cli.Output();
  EXPECT_EQ(cli.Finish(), EXIT_INTERRUPTED) << cli.Output();
  EXPECT_NE(cli.Output().find("standard input: interrupted before the image was read; nothing was sent."),
            std::string::npos) << cli.Output();
  EXPECT_TRUE(receiver.FramesReceived().empty());
}

// Standard input that cannot be read is a file error with the system's
// reason, and a --json run still ends in its result object.
TEST_F(CliTest, StandardInputThatCannotBeReadIsAFileErrorWithItsReason) {
  ReceiverEmulator& receiver = Emulator();
  const struct {
    CliProcess::Input input;
    const char* says;
  } cases[] = {
      {CliProcess::Input::Closed, "standard input: read file data error！ (Bad file descriptor)"},
      {CliProcess::Input::File, "standard input: read file data error！ (Is a directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    CliProcess cli({"--json", "upgrade", "-", "-p", receiver.LinkPath()},
                   {.standardErrorToo = true, .input = c.input, .inputPath = dir.string()});
    EXPECT_EQ(cli.Finish(), EXIT_FILE) << cli.Output();
    EXPECT_NE(cli.Output().find(std::string("morvane-cli: ") + c.says + "\n"), std::string::npos) << cli.Output();
    EXPECT_NE(cli.Output().find("{\"event\":\"result\","), std::string::npos) << cli.Output();
    EXPECT_NE(cli.Output().find(std::string("\"exit_code\":3,\"message\":\"") + c.says + "\""), std::string::npos)
        << cli.Output();
  }
  EXPECT_TRUE(receiver.FramesReceived().empty());
}

// Nothing is taken from a terminal as image data: the commands that read "-"
// say how to give the image instead of waiting for typed lines.
TEST_F(CliTest, ATerminalOnStandardInputIsRefusedWithHowToGiveTheImage) {
  ReceiverEmulator& receiver = Emulator();
  // The pipe suggested is the command typed: info or verify never suggest an upgrade.
  struct Case {
    std::vector<std::string> args;
    std::string piped;
  };
  const Case cases[] = {
      {{"upgrade", "-", "-p", receiver.LinkPath()}, "morvane-cli upgrade - -p " + receiver.LinkPath() + ")."},
      {{"verify", "-", "-p", receiver.LinkPath()}, "morvane-cli verify - -p " + receiver.LinkPath() + ")."},
      {{"info", "-"}, "morvane-cli info -)."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CliProcess cli(c.args, {.standardErrorToo = true, .input = CliProcess::Input::Terminal});
    ASSERT_TRUE(cli.WaitForOutput("\n", 10s)) << cli.Output();
    EXPECT_EQ(cli.Finish(), EXIT_USAGE) << cli.Output();
    EXPECT_NE(cli.Output().find("morvane-cli: standard input: a terminal cannot carry the image; give it as a "
                                "file name, or send it through a pipe (gunzip -c new.bin.gz | " + c.piped),
              std::string::npos) << cli.Output();
    if (c.args[0] != "upgrade") {
      EXPECT_EQ(cli.Output().find("upgrade"), std::string::npos) << cli.Output();
    }
  }
  EXPECT_TRUE(receiver.FramesReceived().empty());
}

// info and verify take "-" as upgrade does.
TEST_F(CliTest, InfoAndVerifyReadTheImageFromStandardInput) {
  ReceiverEmulator& receiver = Emulator();
  WriteBytes(dir / "same.bin", RomFile(0, receiver.Flash()));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", "-"}, {"verify", "-", "-p", receiver.LinkPath()}}) {
    SCOPED_TRACE(args[0]);
    CliProcess cli(args, {.standardErrorToo = true, .input = CliProcess::Input::File, .inputPath = Path("same.bin")});
    EXPECT_EQ(cli.Finish(), EXIT_OK) << cli.Output();
    if (args[0] == "info") {
      EXPECT_NE(cli.Output().find("standard input: variant 0 "), std::string::npos) << cli.Output();
    }
  }
}

// `read - > /dev/full`: the failure is told once, with the system's reason.
TEST_F(CliTest, StandardOutputThatCannotTakeTheImageIsToldOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ReceiverEmulator& receiver = Emulator();
  CliProcess cli({"read", "-", "-p", receiver.LinkPath()}, {.standardErrorToo = true, .outputPath = "/dev/full"});
  EXPECT_EQ(cli.Finish(), EXIT_FILE) << cli.Output();
  const std::string& err = cli.Output();
  const std::string told = "cannot write standard output (No space left on device)";
  ASSERT_NE(err.find(told), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot write standard output", err.find(told) + 1), std::string::npos) << err;
}

}  // namespace

}  // namespace morvane
