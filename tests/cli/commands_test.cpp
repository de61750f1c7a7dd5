// SPDX-License-Identifier: GPL-3.0-or-later
// connect, key, info and ports against emulators and files.

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "cli/exit_codes.h"
#include "cli/key_names.h"
#include "cli_fixture.h"
#include "commands/command_ports.h"
#include "link/receiver_channel.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

// Only frames are checked: the acknowledged connect sends its connect frame and no stop frame,
// unlike the silent case below.
TEST_F(CliTest, ConnectSaysConnectOkWhenTheReceiverAcknowledges) {
  ReceiverEmulator& receiver = Emulator();
  const CliRun run = RunCliWith({"connect", "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  // The success message goes to standard error, after the port as given on the command line.
  EXPECT_NE(run.err.find(receiver.LinkPath() + ": connect ok!\n"), std::string::npos) << run.err;
  EXPECT_TRUE(HasFrame(receiver, F_CONNECT));
  EXPECT_FALSE(HasFrame(receiver, F_STOP));
}

TEST_F(CliTest, ConnectToASilentReceiverSaysNoAnswerAndSendsStop) {
  EmulatorOptions silent;
  silent.silent = true;
  ReceiverEmulator& receiver = Emulator(silent);
  const auto started = std::chrono::steady_clock::now();
  const CliRun run = RunCliWith({"connect", "-p", receiver.LinkPath()});
  // The elapsed time is kept so the test can require that the program waited at least the full
  // acknowledgement time before giving up.
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  EXPECT_NE(run.err.find("no answer！"), std::string::npos) << run.err;
  // The stop frame may reach the emulator after the program has already ended, so it is waited for
  // up to two seconds rather than checked at once.
  EXPECT_TRUE(receiver.WaitForEvent("frame CMD_STOP", 2000ms));
  // One truth for the check's time: the wait itself, its message and the manual.
  const std::string seconds = std::to_string(ReceiverChannel::ACKNOWLEDGE_WAIT_MS / 1000);
  // With ACKNOWLEDGE_WAIT_MS of 5000, for example, seconds is "5" and the message must say "within
  // 5 s"; integer division drops any part of a second.
  EXPECT_NE(run.err.find("(the receiver did not acknowledge the connect command within " + seconds + " s)"),
            std::string::npos)
      << run.err;
  EXPECT_GE(waited, std::chrono::milliseconds(ReceiverChannel::ACKNOWLEDGE_WAIT_MS));
  std::ifstream page(MORVANE_CLI_MANPAGE);
  // Reads the whole man page into one string, so phrases that span lines can be found with their
  // newline.
  const std::string manual((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  // The newline sits exactly where the man page breaks this sentence; reflowing the page's source
  // text would fail this check.
  EXPECT_NE(manual.find("waits " + seconds + " seconds for the receiver's\nacknowledgement"), std::string::npos);
  EXPECT_NE(manual.find("connect command within " + seconds + " s)"), std::string::npos);
}

// Another program with the device open and locked, as a serial terminal holds
// it: "sleep", or a process that gave itself `name`.
class ProcessLockingDevice {
 public:
  // Blocks until the child has opened and locked the device, then until its command name shows the
  // final name, so a test never sees a half-started holder.
  explicit ProcessLockingDevice(const std::string& device, const char* name = nullptr) {
    int ready[2];
    // The pipe only carries readiness: the child writes one byte once the lock is held.
    EXPECT_EQ(::pipe(ready), 0);
    pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
      // If open, lock or the move to descriptor 0 fails, the child exits; its end of the pipe
      // closes, the parent's read returns 0 and the expectation below fails.
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::dup2(fd, 0) < 0) ::_exit(127);
      ::close(ready[0]);
      // With a name the child stays this same forked process instead of exec'ing, so it must
      // rename itself and shed what it inherited from the test.
      if (name != nullptr) {
        // No exec: drop what this process holds but the device on 0, the
        // emulators' line ends among it, which would make it the other end.
        ::prctl(PR_SET_NAME, name);
        // The device's own descriptor is closed too, but the flock belongs to the open file, which
        // descriptor 0 still shares, so the lock stays.
        for (int other = 3; other < 1024; ++other) {
          if (other != ready[1]) ::close(other);
        }
        ::write(ready[1], "x", 1);
        ::close(ready[1]);
        // Sleeps until a signal; the destructor's SIGKILL is what ends it.
        for (;;) ::pause();
      }
      ::write(ready[1], "x", 1);
      ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    // Waits for the readiness byte; a read of 0 means the child exited before locking.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // The lock stays with the descriptor across exec; the name is "sleep" once exec is done.
    for (int i = 0; i < 500 && CommandName() != (name != nullptr ? name : "sleep"); ++i) {
      std::this_thread::sleep_for(10ms);
    }
  }
  // SIGKILL and then waitpid, so the child never outlives the test as a zombie still holding the
  // device.
  ~ProcessLockingDevice() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t Pid() const { return pid; }

 private:
  std::string CommandName() const {
    // An empty name results when the process or its /proc entry is gone.
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
  }
  pid_t pid = -1;
};

// All four cases expect exit 2 and a reason that names what the user should do.
TEST_F(CliTest, APortThatCannotBeOpenedGivesTheProgramsMessageTheReasonAndExitTwo) {
  ReceiverEmulator& receiver = Emulator();
  ProcessLockingDevice holder(receiver.DevicePath());
  struct Case {
    std::string port;
    std::string comDevice;  // MORVANE_COM3, for COM3
    std::string says;
  };
  // From top to bottom: a COM name mapped to a missing path, a missing path, a device that is no
  // terminal, and a link whose device is locked.
  const Case cases[] = {
      {"COM3", Path("no-such-device"),
       "morvane-cli: COM3: open port3 error! (MORVANE_COM3 names " + Path("no-such-device") +
           ": no serial port (No such file or directory): connect the receiver's cable or adapter)\n"},
      {Path("missing"), "",
       "open port " + Path("missing") +
           " error! (no serial port (No such file or directory): connect the receiver's cable or adapter)\n"},
      {"/dev/null", "",
       "open port /dev/null error! (not a serial port (Inappropriate ioctl for device): choose the port the "
       "receiver's cable is on)\n"},
      {receiver.LinkPath(), "",
       "open port " + receiver.LinkPath() + " error! (in use by sleep (pid " + std::to_string(holder.Pid()) +
           "): close it, then try again)\n"},
  };
  for (const Case& c : cases) {
    // The variable is set only around this case's run and removed right after, so the following
    // cases do not see it.
    if (!c.comDevice.empty()) ::setenv("MORVANE_COM3", c.comDevice.c_str(), 1);
    const CliRun run = RunCliWith({"connect", "-p", c.port});
    ::unsetenv("MORVANE_COM3");
    EXPECT_EQ(run.code, EXIT_PORT) << c.port;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // None of the four failures sent a single frame to the emulator.
  EXPECT_TRUE(receiver.FramesReceived().empty());
}

// A console of the system (console=ttyS0) is listed as such and never opened:
// --probe sends nothing there, and a command refuses it with exit 2. The
// console list is a fixture's /proc/consoles naming the emulator's device.
TEST_F(CliTest, AConsoleIsListedAsTheConsoleAndNeverProbed) {
  ReceiverEmulator& receiver = Emulator();
  // The emulator device's major and minor numbers are needed to name it in the fixture's consoles
  // list.
  struct stat info {};
  ASSERT_EQ(::stat(receiver.DevicePath().c_str(), &info), 0);
  for (const char* folder : {"sys", "dev", "proc"}) std::filesystem::create_directories(dir / folder);
  // The consoles line matches the device only by major:minor, as in the kernel's /proc/consoles
  // format, and not by its name.
  std::ofstream(dir / "proc" / "consoles") << "ttyS0                -W- (EC p a)    " << ::major(info.st_rdev) << ":"
                                            << ::minor(info.st_rdev) << "\n";
  // ListPorts reads these fixture folders in place of the host's sys, dev and proc.
  const SystemRoots roots{(dir / "sys").string(), (dir / "dev").string(), (dir / "proc").string()};
  ::setenv("MORVANE_COM1", receiver.DevicePath().c_str(), 1);
  CliRequest request;
  request.command = CliCommand::Ports;
  request.probe = true;
  std::ostringstream out;
  std::ostringstream err;
  // ListPorts is called in this process, once for text and once for JSON, with probing on.
  EXPECT_EQ(ListPorts(request, OutputStreams{out, err, false}, roots), EXIT_OK);
  request.output = OutputMode::Json;
  std::ostringstream json;
  EXPECT_EQ(ListPorts(request, OutputStreams{json, err, false}, roots), EXIT_OK);
  ::unsetenv("MORVANE_COM1");
  const std::string reason =
      "the system's console (the kernel writes its messages there): choose the port the receiver's cable is on";
  // The whole text output is one line: the console shows its reason where a free port would show
  // its state.
  EXPECT_EQ(out.str(), "COM1\t" + receiver.DevicePath() + "\tnamed by MORVANE_COM1\t" + reason + "\n");
  EXPECT_NE(json.str().find("\"access\":\"console\",\"reason\":\"" + reason + "\"}"), std::string::npos) << json.str();
  // Though probing was asked for, the console got no connection check.
  EXPECT_TRUE(receiver.FramesReceived().empty());

  // This part runs only on hosts that have /dev/console; the stat reuses info.
  if (::stat("/dev/console", &info) == 0) {
    // Uses the real /dev/console through the command line, not the fixture tree.
    const CliRun connect = RunCliWith({"connect", "-p", "/dev/console"});
    EXPECT_EQ(connect.code, EXIT_PORT);
    EXPECT_NE(connect.err.find("open port /dev/console error! (" + reason + ")"), std::string::npos) << connect.err;
  }
}

// A program that has the port open without a lock or the exclusive flag (cat,
// a terminal, sleep with the tty as its input) would take the receiver's
// answers: every command that talks to the receiver refuses the port at once,
// naming it, exit 2, and sends nothing.
TEST_F(CliTest, EveryExchangeRefusesAPortAnotherProgramHasOpenWithoutALock) {
  ReceiverEmulator& receiver = Emulator();
  // This holder keeps the device open without flock, unlike ProcessLockingDevice.
  ProcessHoldingDevice holder(receiver.DevicePath());
  std::error_code ignored;
  const std::string fd0 = "/proc/" + std::to_string(holder.Pid()) + "/fd/0";
  // Polls up to 5 s until the holder's descriptor 0 links to the device, since only then can the
  // program find it.
  for (int i = 0; i < 500 && std::filesystem::read_symlink(fd0, ignored) != receiver.DevicePath(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  // A 256-block image for the verify and upgrade commands, which must refuse before reading it
  // against the receiver.
  WriteBytes(dir / "image.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const std::string port = receiver.LinkPath();
  const std::vector<std::vector<std::string>> commands = {
      {"connect", "-p", port},
      {"identify", "-p", port},
      {"read", Path("read.bin"), "-p", port},
      {"verify", Path("image.bin"), "-p", port},
      {"upgrade", Path("image.bin"), "-p", port},
      {"upgrade", Path("image.bin"), "--backup", Path("backup.bin"), "-p", port},
      {"key", "MENU", "-p", port},
      {"connect", "--wait", "-p", port},
      {"read", Path("read.bin"), "--wait=5", "-p", port},
      {"bench", "--count", "1", "-p", port, "--", "identify"},
  };
  // The bench names the device behind the link.
  const std::string says = " error! (in use by sleep (pid " + std::to_string(holder.Pid()) + "): close it, then try again)";
  for (const auto& command : commands) {
    // Labels failures with the command and its first argument, which separates the two upgrade and
    // two read variants only together with their order.
    SCOPED_TRACE(command[0] + " " + command[1]);
    const CliRun run = RunCliWith(command);
    EXPECT_EQ(run.code, EXIT_PORT) << run.err;
    // The bench reports the emulator's device path, while every other command reports the link
    // path it was given.
    EXPECT_NE(run.err.find("open port " + (command[0] == "bench" ? receiver.DevicePath() : port) + says),
              std::string::npos)
        << run.err;
  }
  // Across all ten commands the emulator received no frame.
  EXPECT_TRUE(receiver.FramesReceived().empty());
  // A refused read or backup must not leave a partial output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "read.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "backup.bin"));
}

// A process may name itself with escape codes (15 bytes at most); they reach
// the terminal written out, in connect's message and in the ports list.
TEST_F(CliTest, AHoldersNameWithEscapeCodesIsWrittenOut) {
  ReceiverEmulator& receiver = Emulator();
  // 14 bytes, within the 15 that the kernel keeps as a command name.
  const char* name = "\x1b]0;owned\x07\x1b[2J";
  ProcessLockingDevice holder(receiver.DevicePath(), name);
  // The same bytes as they must be printed, each escape or bell shown as backslash-x and two hex
  // digits.
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J";
  const CliRun connect = RunCliWith({"connect", "-p", receiver.LinkPath()});
  EXPECT_EQ(connect.code, EXIT_PORT);
  EXPECT_NE(connect.err.find("(in use by " + shown + " (pid " + std::to_string(holder.Pid()) + "): close it"), std::string::npos)
      << connect.err;
  ::setenv("MORVANE_COM1", receiver.DevicePath().c_str(), 1);
  // The ports list looks the device up by its COM mapping and must show the same escaped name.
  const CliRun ports = RunCliWith({"ports"});
  ::unsetenv("MORVANE_COM1");
  EXPECT_NE(ports.out.find("\tin use by " + shown + " (pid " + std::to_string(holder.Pid()) + "): close it, then try again\n"),
            std::string::npos)
      << ports.out;
  for (const CliRun& run : {connect, ports}) {
    // Neither ESC nor BEL may reach standard output or standard error of either run.
    EXPECT_EQ((run.out + run.err).find_first_of("\x1b\x07"), std::string::npos) << run.out << run.err;
  }
}

TEST_F(CliTest, KeyListPrintsEveryKeyNameTheKeyCommandTakes) {
  const CliRun run = RunCliWith({"key", "--list"});
  EXPECT_EQ(run.code, EXIT_OK);
  std::istringstream lines(run.out);
  std::string name;
  std::string code;
  int count = 0;
  // Each line is a name and a code; both must parse, and to the same key.
  while (lines >> name >> code) {
    EXPECT_TRUE(ParseKey(name).has_value()) << name;
    EXPECT_EQ(ParseKey(code), ParseKey(name)) << name;
    ++count;
  }
  // The list has exactly 32 pairs.
  EXPECT_EQ(count, 32);
}

TEST_F(CliTest, KeysGoOutAsKeyFramesInTheirOrder) {
  ReceiverEmulator& receiver = Emulator();
  // --delay 0 keeps the test fast; numeric forms such as 0x1F are accepted alongside names.
  const CliRun run = RunCliWith({"key", "MENU", "ok", "0", "9", "0x1F", "-p", receiver.LinkPath(), "--delay", "0"});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  // The receiver answers no key, and the message says so.
  EXPECT_NE(run.err.find("5 keys sent (keys are not acknowledged)"), std::string::npos) << run.err;
  // Waits for the last key's event before reading the list, which is filled as frames arrive.
  ASSERT_TRUE(receiver.WaitForEvent("key PNS", 2000ms));
  // Same order as given on the command line; 0x1F arrives as 31.
  EXPECT_EQ(receiver.KeysReceived(), (std::vector<int>{29, 6, 14, 15, 31}));
}

TEST_F(CliTest, InfoDescribesGoodFilesAndGivesTheLoadersMessageForBadOnes) {
  // 256 blocks of 4096 bytes, 1,048,576 bytes; the expected 1,048,589 below leaves 13 bytes beyond
  // the blocks.
  std::vector<std::uint8_t> blocks(256 * 4096, 0x5A);
  WriteBytes(dir / "good.bin", RomFile(2, blocks));
  std::vector<std::uint8_t> big(512 * 4096, 0x5A);
  // 512 blocks, 2,097,152 bytes plus the same 13, which gives the 2,097,165 in the message.
  WriteBytes(dir / "big.bin", RomFile(2, big));  // 2 MiB holding a 256-block signature
  // One byte short of the smaller valid size, so the size check rejects it before the data is
  // read.
  WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(1048588, 0));
  auto unsigned_ = RomFile(0, blocks);
  // Changing the first byte breaks the signature, which gives the data error rather than a size
  // error; the trailing underscore avoids the keyword.
  unsigned_[0] = 'q';
  WriteBytes(dir / "unsigned.bin", unsigned_);

  const CliRun run = RunCliWith({"info", Path("good.bin"), Path("big.bin"), Path("short.bin"),
                                 Path("unsigned.bin"), Path("missing.bin")});
  // One bad file makes the whole run exit with EXIT_FILE, while the good files are still described
  // on standard output.
  EXPECT_EQ(run.code, EXIT_FILE);
  // The digest covers only the 256 signed blocks, so good.bin and big.bin share it.
  const std::string digest = Sha256Hex(blocks);
  EXPECT_NE(run.out.find(Path("good.bin") + ": variant 2 \"Fta 39 1\", 256 blocks, size agrees with the signature, sha256 " + digest),
            std::string::npos) << run.out;
  // The blocks the signature names are what count, in the digest too.
  EXPECT_NE(run.out.find(Path("big.bin") + ": variant 2 \"Fta 39 1\", 256 blocks, size 2097165 bytes, more than the signature names, sha256 " + digest),
            std::string::npos) << run.out;
  EXPECT_NE(run.err.find("morvane-cli: " + Path("short.bin") +
                         ": file size error！ (1,048,588 bytes; a ROM image file has 1,048,589 or 2,097,165)\n"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find(Path("unsigned.bin") + ": file data error！\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Open file<" + Path("missing.bin") + "> error！"), std::string::npos) << run.err;

  const CliRun json = RunCliWith({"--json", "info", Path("good.bin")});
  EXPECT_EQ(json.code, EXIT_OK);
  // One JSON object per file, then a summary object for the operation.
  EXPECT_NE(json.out.find("\"file\":\"" + Path("good.bin") +
                          "\",\"ok\":true,\"exit_code\":0,\"variant\":2,\"variant_name\":\"Fta 39 1\",\"blocks\":256,"
                          "\"bytes\":1048589,\"size_agrees\":true,\"sha256\":\"" + digest + "\"}\n"),
            std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"operation\":\"info\",\"ok\":true,\"exit_code\":0,"), std::string::npos);
}

TEST_F(CliTest, PortsNamesTheDeviceOfEachComNumberAndWhetherItIsFree) {
  std::error_code ignored;
  ReceiverEmulator& free = Emulator();
  ReceiverEmulator& busy = Emulator();
  // The holder keeps the busy emulator's device open without a lock.
  ProcessHoldingDevice holder(busy.DevicePath());
  // The holder has the device once its descriptor shows in /proc.
  const std::string fd0 = "/proc/" + std::to_string(holder.Pid()) + "/fd/0";
  for (int i = 0; i < 500 && std::filesystem::read_symlink(fd0, ignored) != busy.DevicePath(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ::setenv("MORVANE_COM1", free.DevicePath().c_str(), 1);
  ::setenv("MORVANE_COM2", busy.DevicePath().c_str(), 1);
  ::setenv("MORVANE_COM3", "/dev/null", 1);
  ::setenv("MORVANE_COM4", Path("no-such-device").c_str(), 1);
  // Both runs happen while all four variables are set; they are removed only afterwards.
  const CliRun run = RunCliWith({"ports"});
  const CliRun json = RunCliWith({"--json", "ports"});
  ::unsetenv("MORVANE_COM1");
  ::unsetenv("MORVANE_COM2");
  ::unsetenv("MORVANE_COM3");
  ::unsetenv("MORVANE_COM4");
  // One word for each state, in text and JSON alike.
  EXPECT_NE(run.out.find("COM4\t" + Path("no-such-device") +
                         "\tnamed by MORVANE_COM4\tno serial port (No such file or directory): connect the receiver's "
                         "cable or adapter\n"),
            std::string::npos)
      << run.out;
  // JSON adds the system error number and its text, 2 for a missing file.
  EXPECT_NE(json.out.find("\"device\":\"" + Path("no-such-device") +
                          "\",\"description\":\"named by MORVANE_COM4\",\"access\":\"no device\","
                          "\"reason\":\"no serial port (No such file or directory): connect the receiver's cable or adapter\","
                          "\"system_code\":2,\"system_text\":\"No such file or directory\""),
            std::string::npos)
      << json.out;
  // Every process has /dev/null open; it is no serial port, not one in use.
  EXPECT_NE(run.out.find("COM3\t/dev/null\tnamed by MORVANE_COM3\tnot a serial port: choose the port the receiver's "
                         "cable is on\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.code, EXIT_OK);
  EXPECT_NE(run.out.find("COM1\t" + free.DevicePath() + "\tnamed by MORVANE_COM1\tfree\n"), std::string::npos)
      << run.out;
  // The holder's name comes from its command name, which is "sleep".
  EXPECT_NE(run.out.find("COM2\t" + busy.DevicePath() + "\tnamed by MORVANE_COM2\tin use by sleep (pid " +
                         std::to_string(holder.Pid()) + "): close it, then try again\n"),
            std::string::npos)
      << run.out;
  // The JSON access word for a held port is "in use", the same state the text output shows.
  EXPECT_NE(json.out.find("\"com\":2,\"device\":\"" + busy.DevicePath() +
                          "\",\"description\":\"named by MORVANE_COM2\",\"access\":\"in use\""),
            std::string::npos)
      << json.out;
}

// --probe sends the connection check to each free port and marks where a
// receiver answered; a port another program holds is never opened. Over a
// fixture tree with no ports of its own, so nothing goes to the host's ports.
TEST_F(CliTest, PortsProbeMarksThePortsWhereAReceiverAnswered) {
  ReceiverEmulator& answering = Emulator();
  EmulatorOptions silentOptions;
  silentOptions.silent = true;
  ReceiverEmulator& silent = Emulator(silentOptions);
  ReceiverEmulator& held = Emulator();
  ProcessHoldingDevice holder(held.DevicePath());
  std::error_code ignored;
  const std::string fd0 = "/proc/" + std::to_string(holder.Pid()) + "/fd/0";
  for (int i = 0; i < 500 && std::filesystem::read_symlink(fd0, ignored) != held.DevicePath(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  std::filesystem::create_directories(dir / "sys");
  std::filesystem::create_directories(dir / "dev");
  // The real /proc is kept so the holder's descriptors can be found; sys and dev are empty fixture
  // folders.
  const SystemRoots roots{(dir / "sys").string(), (dir / "dev").string(), "/proc"};
  ::setenv("MORVANE_COM1", answering.DevicePath().c_str(), 1);
  ::setenv("MORVANE_COM2", silent.DevicePath().c_str(), 1);
  ::setenv("MORVANE_COM3", held.DevicePath().c_str(), 1);
  CliRequest request;
  request.command = CliCommand::Ports;
  request.probe = true;
  std::ostringstream out;
  std::ostringstream err;
  // Text, then JSON, each with probing, so each free port is probed twice in all.
  EXPECT_EQ(ListPorts(request, OutputStreams{out, err, false}, roots), EXIT_OK);
  request.output = OutputMode::Json;
  std::ostringstream json;
  EXPECT_EQ(ListPorts(request, OutputStreams{json, err, false}, roots), EXIT_OK);
  ::unsetenv("MORVANE_COM1");
  ::unsetenv("MORVANE_COM2");
  ::unsetenv("MORVANE_COM3");

  const std::string pid = std::to_string(holder.Pid());
  // The text output is exact: one line a port, in COM order.
  EXPECT_EQ(out.str(), "COM1\t" + answering.DevicePath() + "\tnamed by MORVANE_COM1\tfree, a receiver answered\n"
                       "COM2\t" + silent.DevicePath() + "\tnamed by MORVANE_COM2\tfree, no receiver answered\n"
                       "COM3\t" + held.DevicePath() + "\tnamed by MORVANE_COM3\tin use by sleep (pid " + pid +
                       "): close it, then try again\n");
  EXPECT_NE(json.str().find("\"com\":1,\"device\":\"" + answering.DevicePath() +
                            "\",\"description\":\"named by MORVANE_COM1\",\"access\":\"free\",\"receiver\":true}"),
            std::string::npos) << json.str();
  EXPECT_NE(json.str().find("\"com\":2,\"device\":\"" + silent.DevicePath() +
                            "\",\"description\":\"named by MORVANE_COM2\",\"access\":\"free\",\"receiver\":false}"),
            std::string::npos) << json.str();
  EXPECT_NE(json.str().find("\"access\":\"in use\",\"holder\":\"sleep\",\"pid\":" + pid), std::string::npos) << json.str();
  // The summary counts three ports but only one receiver, since the silent one never answered.
  EXPECT_NE(json.str().find("\"operation\":\"ports\",\"ok\":true,\"exit_code\":0,\"message\":\"3 ports\",\"ports\":3,"
                            "\"receivers\":1}"),
            std::string::npos) << json.str();
  // Asked twice (text and JSON): one connection check each; the held port never heard a byte.
  EXPECT_EQ(answering.FramesReceived().size(), 2u);
  EXPECT_TRUE(held.FramesReceived().empty());
}

// On a terminal the list has a header and aligned columns, the state wrapped
// under its own column; where the columns leave it too little room, a block a
// port. Words are never split across rows ("f" / "ree"). A pipe keeps the tabs.
TEST_F(CliTest, PortsOnATerminalIsATableOrABlockAPortAtAnyWidth) {
  ReceiverEmulator& receiver = Emulator();
  std::filesystem::create_directories(dir / "sys");
  std::filesystem::create_directories(dir / "dev");
  const SystemRoots roots{(dir / "sys").string(), (dir / "dev").string(), "/proc"};
  ::setenv("MORVANE_COM1", receiver.DevicePath().c_str(), 1);
  ::setenv("MORVANE_COM2", Path("no-such-device").c_str(), 1);
  CliRequest request;
  request.command = CliCommand::Ports;
  struct Width {
    int (*columns)();
    std::size_t width;
  };
  // Captureless lambdas convert to the plain function pointer the Width field needs.
  const Width widths[] = {{[] { return 120; }, 120}, {[] { return 80; }, 80}, {[] { return 40; }, 40}};
  std::vector<std::string> shown;
  for (const Width& w : widths) {
    std::ostringstream out;
    std::ostringstream err;
    // Written as to a terminal of the given width.
    EXPECT_EQ(ListPorts(request, OutputStreams{out, err, true, w.columns, true}, roots), EXIT_OK);
    shown.push_back(out.str());
    std::istringstream rows(out.str());
    for (std::string row; std::getline(rows, row);) {
      // A row holding one word may exceed the width, since words are never split; every other row
      // must fit.
      const bool oneWord = row.find_first_not_of(' ') == std::string::npos ||
                           row.find(' ', row.find_first_not_of(' ')) == std::string::npos;
      if (!oneWord) {
        EXPECT_LE(row.size(), w.width) << w.width << ":\n" << out.str();
      }
      EXPECT_EQ(row.find('\t'), std::string::npos) << row;
    }
    std::string words;
    std::istringstream in(out.str());
    // Joins the words with single spaces, so a reason wrapped over rows can be found whole.
    for (std::string word; in >> word;) words += word + " ";
    EXPECT_NE(words.find("no serial port (No such file or directory): connect the receiver's cable or adapter"),
              std::string::npos)
        << out.str();
  }
  ::unsetenv("MORVANE_COM1");
  ::unsetenv("MORVANE_COM2");
  const std::string device = receiver.DevicePath();
  // The DEVICE column is as wide as its longest entry, here the missing path, so the shorter
  // device is padded to line up the next column.
  const std::string pad(Path("no-such-device").size() - device.size(), ' ');
  EXPECT_EQ(shown[0].rfind("COM   DEVICE", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("\nCOM1  " + device + pad + "  named by MORVANE_COM1  free\n"), std::string::npos)
      << shown[0];
  // 40 columns: a block a port, its Com number and device first, set apart by an empty row.
  EXPECT_EQ(shown[2].rfind("COM1", 0), 0u) << shown[2];
  // In the block form each further field is on its own row, indented two spaces, and an empty row
  // separates ports.
  EXPECT_NE(shown[2].find("\n  named by MORVANE_COM1\n  free\n\nCOM2"), std::string::npos) << shown[2];
  // The block form has no header row.
  EXPECT_EQ(shown[2].find("DEVICE"), std::string::npos) << shown[2];
}

TEST_F(CliTest, PortsListsComNumbersInOrderWhicheverWayEachWasFound) {
  // The emulator in this process holds its line's other end: the pty still reads as free.
  ReceiverEmulator& receiver = Emulator();
  ::setenv("MORVANE_COM2", receiver.DevicePath().c_str(), 1);
  // Runs on the host's real port tree, so other COM numbers may appear besides COM2.
  const CliRun run = RunCliWith({"ports"});
  ::unsetenv("MORVANE_COM2");
  EXPECT_NE(run.out.find("COM2\t" + receiver.DevicePath() + "\tnamed by MORVANE_COM2\tfree\n"), std::string::npos)
      << run.out;
  std::istringstream lines(run.out);
  std::string line;
  std::int64_t last = 0;
  while (std::getline(lines, line)) {
    // A line not starting with COM counts as the largest number, so such lines may only come after
    // every COM line.
    const std::int64_t com = line.rfind("COM", 0) == 0 ? std::stoll(line.substr(3)) : INT64_MAX;
    EXPECT_GE(com, last) << run.out;
    last = com;
  }
}

}  // namespace

}  // namespace morvane
