// SPDX-License-Identifier: GPL-3.0-or-later
// What only a pseudo-terminal shows of SerialPort over termios: the line settings,
// the exclusive flag and lock, hang-ups, the tty layer's queue, stalled writes.
// What every platform shares is in contract/serial_port_contract_test.cpp.
#include "link/serial_port.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "link/port_list.h"
#include "link/port_release.h"
#include "nothing_more_sent.h"
#include "pty_pair.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Matches the B115200 that IsRawEightBitAt115200 requires on both directions.
constexpr std::uint32_t BAUD = 115200;

Bytes Pattern(std::size_t n) {
  Bytes b(n);
  // Byte i is (7i + i/256) mod 256: i = 1 gives 7, i = 37 gives 3, i = 256 gives 1. The i/256 term
  // stops each 256-byte block from repeating the one before, since 7·256 ≡ 0, so a misplaced block
  // shows.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
  return b;
}

Bytes AllByteValues() {
  Bytes b(256);
  // The values 0 to 255 in order, so a changed or dropped value shows at its own index.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

// The kernel moves bytes from the controlling side to the device in the
// background, so a test waits (briefly) until they are all waiting.
std::uint32_t WaitUntilWaiting(SerialPort& port, std::uint32_t n,
                               std::chrono::milliseconds timeout = 3000ms) {
  // The count is polled every 1 ms. The last value is returned even if it is short of n at the
  // deadline, so callers compare it with what they expect.
  const auto deadline = Clock::now() + timeout;
  std::uint32_t waiting = port.BytesWaiting();
  while (waiting < n && Clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    waiting = port.BytesWaiting();
  }
  return waiting;
}

Bytes ReadAll(SerialPort& port, std::uint32_t n) {
  Bytes b(n);
  // Read may return fewer than n, so the vector is shrunk to the count actually read.
  b.resize(port.Read(b.data(), n));
  return b;
}

int ExclusiveFlag(int fd) {
  int flag = -1;
  // TIOCGEXCL yields 1 or 0. The -1 preset and the -1 on ioctl failure keep a failed query
  // distinct from both.
  return ::ioctl(fd, TIOCGEXCL, &flag) == 0 ? flag : -1;
}

termios LineOf(int fd) {
  termios t{};
  // A failing tcgetattr is reported through EXPECT_EQ, and the zeroed termios is returned anyway.
  EXPECT_EQ(::tcgetattr(fd, &t), 0);
  return t;
}

bool IsRawEightBitAt115200(const termios& t) {
  // Besides the usual raw flags, this requires VMIN and VTIME to be 0 (reads return at once) and
  // both CLOCAL and CREAD to be set.
  return (t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | PARMRK)) == 0 &&
         (t.c_oflag & OPOST) == 0 && (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 &&
         (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD) &&
         t.c_cc[VMIN] == 0 && t.c_cc[VTIME] == 0 && cfgetospeed(&t) == B115200 &&
         cfgetispeed(&t) == B115200;
}

// pty is declared before port, so port is destroyed first and closes while the pseudo-terminal
// still exists.
class OpenPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.IsOpen());
    ASSERT_TRUE(pty.BindPort(1));
    ASSERT_TRUE(port.Open(1, BAUD));
  }
  PtyPair pty;
  SerialPort port;
};

TEST(SerialPortOpen, FailsOnWhatIsNoUsableSerialDevice) {
  const TempDir temp("link-test");
  ASSERT_FALSE(temp.path.empty());
  const std::filesystem::path dir = temp.path;
  const auto file = dir / "plain";
  // An empty regular file: opening it works, but it is no tty, so ENOTTY is expected.
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // Why, as a value: the kind of fault and the failing call's errno (0 when
  // there was no device to ask the system about).
  struct Case {
    std::int64_t port;
    const char* device;  // nullptr: no variable, and no port has that number
    PortState state;
    int code;
  };
  // The first three port numbers have no variable, so no device is asked and the code stays 0. The
  // last four name paths, and the failing call's errno comes back.
  const Case cases[] = {
      {0, nullptr, PortState::NO_DEVICE, 0},
      {std::int64_t{INT32_MAX} + 1, nullptr, PortState::NO_DEVICE, 0},
      {-1, nullptr, PortState::NO_DEVICE, 0},
      {7, "/dev/no-such-device", PortState::NO_DEVICE, ENOENT},
      {7, dir.c_str(), PortState::NOT_SERIAL, EISDIR},
      {7, file.c_str(), PortState::NOT_SERIAL, ENOTTY},
      {7, "/dev/null", PortState::NOT_SERIAL, ENOTTY},
  };
  for (const Case& c : cases) {
    // The variable name is built the same way BindPort builds it, so each case controls exactly
    // the name Open looks up.
    const std::string variable = "MORVANE_COM" + std::to_string(c.port);
    if (c.device != nullptr) {
      ::setenv(variable.c_str(), c.device, 1);
    } else {
      ::unsetenv(variable.c_str());
    }
    SerialPort port;
    EXPECT_FALSE(port.Open(c.port, BAUD)) << SerialPort::DeviceName(c.port);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Write("x", 1), 0u);
    EXPECT_EQ(port.OpenError().state, c.state) << port.LastError();
    EXPECT_EQ(port.OpenError().systemCode, c.code) << port.LastError();
    // strerror is compared only when there was a system call to fail; otherwise the text must be
    // empty.
    EXPECT_EQ(port.OpenError().systemText, c.code != 0 ? std::strerror(c.code) : "");
    // LastError is the same text DescribeAccess produces from the recorded PortAccess.
    EXPECT_EQ(port.LastError(), DescribeAccess(port.OpenError()));
    ::unsetenv(variable.c_str());
  }
}

TEST(SerialPortOpen, AnyPortNumberOpensTheDeviceItsVariableNames) {
  // The numbers that failed above for lack of a variable open once one is set, so the number
  // itself is never range-checked.
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{INT32_MAX} + 1, std::int64_t{-3}}) {
    PtyPair pty;
    ASSERT_TRUE(pty.BindPort(n));
    SerialPort port;
    EXPECT_TRUE(port.Open(n, BAUD)) << n;
  }
}

TEST(SerialPortOpen, UnsupportedSpeedFailsAndLeavesTheDeviceAsItWas) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  const termios before = LineOf(pty.DeviceFd());
  SerialPort port;
  // 12345 is no supported speed, so the open is refused before the line or the exclusive flag is
  // touched, as the checks below show.
  EXPECT_FALSE(port.Open(1, 12345));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.OpenError().state, PortState::REFUSED);
  const termios after = LineOf(pty.DeviceFd());
  EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
  EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 0);
  // A valid open still succeeds afterwards, so the refused attempt left nothing held.
  EXPECT_TRUE(port.Open(1, BAUD));
}

TEST_F(OpenPort, SecondOpenOfAHeldDeviceFailsAlsoForRoot) {
  // Holding the port sets the device's exclusive flag.
  EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 1);
  SerialPort second;
  EXPECT_FALSE(second.Open(1, BAUD));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.OpenError().state, PortState::IN_USE);
  // Root opens past the holder's exclusive flag and meets its lock; any other
  // user is stopped by the flag itself.
  EXPECT_EQ(second.OpenError().systemCode, ::geteuid() == 0 ? EWOULDBLOCK : EBUSY);
  // The failed opener left the holder's exclusive flag and line alone.
  EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 1);
  // The holder's port still carries data after the refused second open.
  ASSERT_EQ(port.Write("ok", 2), 2u);
  EXPECT_EQ(pty.ReadExactly(2, 2000ms), (Bytes{'o', 'k'}));

  port.Close();
  // Close clears the exclusive flag, which lets the second port open.
  EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 0);
  EXPECT_TRUE(second.Open(1, BAUD));
}

TEST(SerialPortOpen, DeviceHeldExclusiveByAProgramThatDoesNotLockIsNotTaken) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  // The flag is set straight on the device descriptor without any lock, as another program would.
  ASSERT_EQ(::ioctl(pty.DeviceFd(), TIOCEXCL), 0);
  const termios before = LineOf(pty.DeviceFd());
  SerialPort port;
  EXPECT_FALSE(port.Open(1, BAUD));
  EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 1);
  const termios after = LineOf(pty.DeviceFd());
  EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
  // Once TIOCNXCL clears the flag, the same device opens, with state FREE and an empty LastError.
  ASSERT_EQ(::ioctl(pty.DeviceFd(), TIOCNXCL), 0);
  EXPECT_TRUE(port.Open(1, BAUD));
  EXPECT_EQ(port.OpenError().state, PortState::FREE);
  EXPECT_EQ(port.LastError(), "");
}

// A program that opened the device and set neither a lock nor the exclusive
// flag (cat, sleep with the tty as its input) would take the receiver's
// answers: the port is refused, naming it, and its line is left alone.
TEST(SerialPortOpen, ADeviceAnotherProgramHasOpenWithoutALockIsRefusedNamingIt) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  // The redirect opens the device read-write on descriptor 3. exec turns the shell into sleep in
  // the same process, so the holder's pid is child.
  const std::string redirect = "exec sleep 30 3<>" + pty.DevicePath();
  const char* argv[] = {"sh", "-c", redirect.c_str(), nullptr};
  pid_t child = 0;
  // posix_spawnp looks up sh on PATH, and environ passes this process's environment to the child.
  ASSERT_EQ(::posix_spawnp(&child, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // The holder has the device once the shell has become sleep with it open.
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline && ProbePort(pty.DevicePath()).holderName != "sleep") std::this_thread::sleep_for(10ms);
  // The line is captured only after the holder is seen, so the before/after comparison covers just
  // the failed open.
  const termios before = LineOf(pty.DeviceFd());

  SerialPort port;
  EXPECT_FALSE(port.Open(1, BAUD));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.OpenError().state, PortState::IN_USE);
  EXPECT_EQ(port.OpenError().holderPid, child);
  // The refusal names the holding program and its pid in a fixed message.
  EXPECT_EQ(port.LastError(), "in use by sleep (pid " + std::to_string(child) + "): close it, then try again");
  EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 0);
  const termios after = LineOf(pty.DeviceFd());
  EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // After the holder is killed and reaped, the same port opens.
  EXPECT_TRUE(port.Open(1, BAUD)) << port.LastError();
}

// A program killed with its port open: the handlers put the line back and
// clear the exclusive flag before the signal ends it, so the next opener
// finds the port as it was.
TEST(SerialPortRelease, AStopSignalPutsBackTheLineAndClearsTheExclusiveFlag) {
  // Each signal gets a fresh pty, so one pass's line cannot carry over into the next.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signalNumber));
    PtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    const termios found = LineOf(pty.DeviceFd());
    // The pipe makes the parent wait until the child has the port open before it checks the flag
    // and line.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // The handlers are installed before the open, so the port is covered as soon as it is held.
      ReleasePortsOnStopSignals();
      SerialPort port;
      // If the open fails, the child exits without writing. The parent's read then sees end of
      // file and the ASSERT stops this pass.
      if (!port.OpenDevice(pty.DevicePath(), BAUD)) ::_exit(2);
      ::write(ready[1], "r", 1);
      // The child waits here until the signal arrives.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 1);
    EXPECT_TRUE(IsRawEightBitAt115200(LineOf(pty.DeviceFd())));
    ::kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The status must show death by that same signal, not a normal exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber);
    EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 0);
    const termios after = LineOf(pty.DeviceFd());
    EXPECT_EQ(after.c_iflag, found.c_iflag);
    EXPECT_EQ(after.c_oflag, found.c_oflag);
    EXPECT_EQ(after.c_lflag, found.c_lflag);
  }
}

// The exclusive flag of a pty outlives a program killed without clearing it
// while the other end stays open: no one holds the device, and the message
// says so and how to clear it, in the words the port list uses.
TEST(SerialPortOpen, AnExclusiveFlagLeftByAProgramThatEndedIsToldAsSuch) {
  // The controlling side stays open in this process for the whole test, so the device and its flag
  // outlive the child.
  const int controller = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(controller, 0);
  ASSERT_EQ(::grantpt(controller), 0);
  ASSERT_EQ(::unlockpt(controller), 0);
  const std::string device = ::ptsname(controller);
  const pid_t child = ::fork();
  if (child == 0) {
    // The child exits 0 only if both the open and TIOCEXCL succeeded, leaving the flag set with no
    // one holding the device.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    ::_exit(fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // No process has the device open, so holderPid is 0 and the state is still IN_USE.
  const PortAccess access = ProbePort(device);
  EXPECT_EQ(access.state, PortState::IN_USE);
  EXPECT_TRUE(access.lockedByEndedProgram);
  EXPECT_EQ(access.holderPid, 0);
  const std::string text =
      "locked by a program that ended: restart the program at the other end of the line to clear it";
  EXPECT_EQ(DescribeAccess(access), text);
  SerialPort port;
  EXPECT_FALSE(port.OpenDevice(device, BAUD));
  EXPECT_EQ(port.LastError(), text);
  EXPECT_EQ(port.OpenError().state, PortState::IN_USE);
  EXPECT_EQ(port.OpenError().systemCode, EBUSY);
  ::close(controller);
}

TEST(SerialPortOpen, KeepsParityStopBitsAndFlowControlAndCloseRestoresTheLine) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  // A pseudo-terminal forces 8 bits and no parity enable, but keeps the parity
  // kind, the stop bits and RTS/CTS: those stand in for a UART's settings.
  termios found = LineOf(pty.DeviceFd());
  // Odd parity, two stop bits, RTS/CTS and 9600 baud are set so that both the open and the restore
  // on Close can be checked against them.
  found.c_cflag |= PARODD | CSTOPB | CRTSCTS;
  cfsetispeed(&found, B9600);
  cfsetospeed(&found, B9600);
  ASSERT_EQ(::tcsetattr(pty.DeviceFd(), TCSANOW, &found), 0);
  // The settings are reread because the pty may drop some of them; only the ones it kept are
  // asserted.
  found = LineOf(pty.DeviceFd());
  ASSERT_EQ(found.c_cflag & (PARODD | CSTOPB | CRTSCTS), tcflag_t{PARODD | CSTOPB | CRTSCTS});
  // Output processing is still on from the cooked defaults, so a restore that left the line raw
  // would show.
  ASSERT_NE(found.c_oflag & OPOST, 0u);

  SerialPort port;
  ASSERT_TRUE(port.Open(1, BAUD));
  const termios open = LineOf(pty.DeviceFd());
  EXPECT_TRUE(IsRawEightBitAt115200(open));
  // The open made the line raw at 115200 but kept the three UART bits.
  EXPECT_EQ(open.c_cflag & (PARODD | CSTOPB | CRTSCTS), tcflag_t{PARODD | CSTOPB | CRTSCTS});

  port.Close();
  // After Close every termios field, including c_cc and the 9600 speed, must match the line found
  // before the open.
  const termios closed = LineOf(pty.DeviceFd());
  EXPECT_EQ(closed.c_iflag, found.c_iflag);
  EXPECT_EQ(closed.c_oflag, found.c_oflag);
  EXPECT_EQ(closed.c_lflag, found.c_lflag);
  EXPECT_EQ(closed.c_cflag, found.c_cflag);
  EXPECT_EQ(0, std::memcmp(closed.c_cc, found.c_cc, sizeof found.c_cc));
  EXPECT_EQ(cfgetospeed(&closed), speed_t{B9600});
}

TEST(SerialPortOpen, BytesThatArrivedBeforeTheOpenAreNeverRead) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  SerialPort port;
  // Sent while no one held the port, and again while an earlier holder had it.
  ASSERT_TRUE(pty.WriteAll(Pattern(3000)));
  ASSERT_TRUE(port.Open(1, BAUD));
  EXPECT_EQ(port.BytesWaiting(), 0u);
  // These two bytes arrive while the first holder has the port and are never read before Close.
  ASSERT_TRUE(pty.WriteAll({0xEE, 0xEE}));
  ASSERT_EQ(WaitUntilWaiting(port, 2), 2u);
  port.Close();

  // The second open discards those two bytes as well.
  ASSERT_TRUE(port.Open(1, BAUD));
  const Bytes reply = {'r', 'e', 'p', 'l', 'y'};
  ASSERT_TRUE(pty.WriteAll(reply));
  ASSERT_EQ(WaitUntilWaiting(port, 5), 5u);
  // The 20 ms pause gives any stale byte time to surface before the read.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ReadAll(port, 100), reply);
}

// The receiver was still sending the rest of a block when the port opened.
TEST(SerialPortOpen, BytesStillComingWhenThePortOpensAreDiscardedUntilTheLineIsQuiet) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  const Bytes rest = Pattern(4096);
  // The sender writes 4096 bytes as 32 pieces of 128, one every 10 ms, for about 320 ms in all.
  std::thread sender([&] {
    for (std::size_t at = 0; at < rest.size(); at += 128) {
      pty.WriteAll(Bytes(rest.begin() + static_cast<std::ptrdiff_t>(at),
                         rest.begin() + static_cast<std::ptrdiff_t>(at + 128)));
      std::this_thread::sleep_for(10ms);
    }
  });
  // The 30 ms head start makes the open begin while the pieces are still coming.
  std::this_thread::sleep_for(30ms);
  SerialPort port;
  ASSERT_TRUE(port.Open(1, BAUD));
  sender.join();
  // Nothing waits after the sender has ended, so every piece, including those sent during the
  // open, was discarded.
  EXPECT_EQ(port.BytesWaiting(), 0u);
  const Bytes reply = {'r', 'e', 'p', 'l', 'y'};
  ASSERT_TRUE(pty.WriteAll(reply));
  ASSERT_EQ(WaitUntilWaiting(port, 5), 5u);
  EXPECT_EQ(ReadAll(port, 100), reply);
}

TEST(SerialPortOpen, ALineThatNeverFallsQuietDelaysTheOpenByAboutASecondOnly) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  // Busy for far longer than the open may wait; it stops early once the open is done.
  std::atomic<bool> opened{false};
  std::atomic<bool> stillSending{true};
  std::thread sender([&] {
    // One byte every 5 ms, for up to 60 s, unless the open finishes first.
    for (const auto end = Clock::now() + 60s; !opened && Clock::now() < end;) {
      pty.WriteAll({0x55});
      std::this_thread::sleep_for(5ms);
    }
    // true when the loop ended because the open finished, not because the 60 s ran out.
    stillSending = opened.load();
  });
  SerialPort port;
  const auto start = Clock::now();
  EXPECT_TRUE(port.Open(1, BAUD));
  const auto took = Clock::now() - start;
  opened = true;
  sender.join();
  // The open waited at least 900 ms before giving up on the busy line.
  EXPECT_GE(took, 900ms);
  // The open gave up on the busy line instead of waiting for it to fall quiet.
  EXPECT_TRUE(stillSending);
}

TEST_F(OpenPort, OpenOnAnOpenPortReleasesTheOldPortEvenWhenTheNewOneFails) {
  PtyPair other;
  ASSERT_TRUE(other.BindPort(2));
  // Reopening on port 2 releases port 1, whose exclusive flag drops to 0 and which another
  // SerialPort can then open.
  ASSERT_TRUE(port.Open(2, BAUD));
  EXPECT_EQ(ExclusiveFlag(pty.DeviceFd()), 0);
  SerialPort first;
  EXPECT_TRUE(first.Open(1, BAUD));

  ::setenv("MORVANE_COM3", "/dev/no-such-device", 1);
  // The open on port 3 fails, and port 2 is released anyway: its flag is 0 and it opens again.
  EXPECT_FALSE(port.Open(3, BAUD));
  ::unsetenv("MORVANE_COM3");
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(ExclusiveFlag(other.DeviceFd()), 0);
  SerialPort second;
  EXPECT_TRUE(second.Open(2, BAUD));
}

TEST_F(OpenPort, CloseTwiceNeverClosesADescriptorReusedMeanwhile) {
  // After the first Close, the pipe may be given the descriptor number the port held. The second
  // Close must leave that descriptor alone.
  port.Close();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // likely takes the number the port just gave up
  port.Close();
  // F_GETFD returns -1 on a closed descriptor, so both pipe ends must still be valid.
  EXPECT_NE(::fcntl(fds[0], F_GETFD), -1);
  EXPECT_NE(::fcntl(fds[1], F_GETFD), -1);
  ::close(fds[0]);
  ::close(fds[1]);
}

// How the port's binary flag was left before the transfer.
enum class Mode { NeverSet, SwitchedOn, AskedOff };

class AllBytes : public ::testing::TestWithParam<Mode> {};

TEST_P(AllBytes, EveryByteValuePassesUntouchedBothWays) {
  PtyPair pty;
  ASSERT_TRUE(pty.BindPort(1));
  SerialPort port;
  ASSERT_TRUE(port.Open(1, BAUD));
  // Switching on reports true and asking for off reports false; either way the data below must
  // pass unchanged.
  if (GetParam() == Mode::SwitchedOn) {
    EXPECT_TRUE(port.SetBinaryMode(1));
  } else if (GetParam() == Mode::AskedOff) {
    EXPECT_FALSE(port.SetBinaryMode(0));
  }

  const Bytes all = AllByteValues();
  ASSERT_TRUE(pty.WriteAll(all));
  // All 256 values must arrive before the read; otherwise a short read would be mistaken for
  // altered data.
  ASSERT_EQ(WaitUntilWaiting(port, 256), 256u);
  EXPECT_EQ(ReadAll(port, 256), all);
  // Nothing echoed back to the sender.
  ExpectNothingMoreSent(port, pty);

  // The other direction is checked too: port to controlling side, all 256 values unchanged and
  // nothing extra sent.
  ASSERT_EQ(port.Write(all.data(), 256), 256u);
  EXPECT_EQ(pty.ReadExactly(256, 2000ms), all);
  ExpectNothingMoreSent(port, pty);
}

INSTANTIATE_TEST_SUITE_P(BinaryFlag, AllBytes,
                         ::testing::Values(Mode::NeverSet, Mode::SwitchedOn, Mode::AskedOff),
                         [](const ::testing::TestParamInfo<Mode>& param) {
                           // Readable test names. "Unknown" is reached only by a value outside the
                           // three enumerators.
                           switch (param.param) {
                             case Mode::NeverSet: return std::string("NeverSet");
                             case Mode::SwitchedOn: return std::string("SwitchedOn");
                             case Mode::AskedOff: return std::string("AskedOff");
                           }
                           return std::string("Unknown");
                         });

TEST_F(OpenPort, QueueHoldsMoreThanTheTtyLayerAnd8192BytesAreWaiting) {
  const Bytes sent = Pattern(8192);
  ASSERT_TRUE(pty.WriteAll(sent));
  // All 8192 bytes are waiting at once, and one read asking for 10000 returns exactly those.
  EXPECT_EQ(WaitUntilWaiting(port, 8192), 8192u);
  EXPECT_EQ(port.BytesWaiting(), 8192u);
  EXPECT_EQ(ReadAll(port, 10000), sent);
}

TEST_F(OpenPort, QueueStopsAtItsSizeAndLosesNothingBeyond) {
  // 12000 bytes exceed the port's queue, so the count waiting stops at QUEUE_SIZE while the rest
  // stays behind.
  const Bytes sent = Pattern(12000);
  ASSERT_TRUE(pty.WriteAll(sent));
  ASSERT_EQ(WaitUntilWaiting(port, SerialPort::QUEUE_SIZE), SerialPort::QUEUE_SIZE);
  // After 20 ms the count must still not have grown past QUEUE_SIZE.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(port.BytesWaiting(), SerialPort::QUEUE_SIZE);
  Bytes got = ReadAll(port, 4096);
  // After one 4096-byte read, all 12000 − 4096 = 7904 remaining bytes must become waiting, so
  // nothing beyond the queue was lost.
  ASSERT_EQ(WaitUntilWaiting(port, 12000 - 4096), 12000u - 4096u);
  const Bytes rest = ReadAll(port, 12000);
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, sent);
}

TEST_F(OpenPort, HangUpMakesOperationsReturnZeroQuicklyAndKeepsWhatHadArrived) {
  ASSERT_TRUE(pty.WriteAll({9, 8, 7}));
  ASSERT_EQ(WaitUntilWaiting(port, 3), 3u);
  pty.HangUp();

  const auto start = Clock::now();
  // Bytes that arrived before the hang-up can still be counted and read.
  EXPECT_EQ(port.BytesWaiting(), 3u);
  EXPECT_EQ(ReadAll(port, 100), (Bytes{9, 8, 7}));
  // A thousand calls in a row must each return 0 at once; the timing check below covers them.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(port.BytesWaiting(), 0u);
  std::uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(port.Read(buffer, 4), 0u);
  // A read that returns 0 leaves the buffer untouched.
  EXPECT_EQ(buffer[0], 0xEE);
  const Bytes block = Pattern(4096);
  EXPECT_EQ(port.Write(block.data(), 4096), 0u);
  EXPECT_FALSE(port.SetBinaryMode(1));
  // The whole sequence finishes in under WRITE_TIMEOUT_MS, so no call waited out the write
  // time-out.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(SerialPort::WRITE_TIMEOUT_MS));  // no write wait
  // A hang-up does not close the port; only Close does.
  EXPECT_TRUE(port.IsOpen());
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(OpenPort, HangUpBeforeAnythingArrivedReportsNothingWaiting) {
  pty.HangUp();
  EXPECT_EQ(port.BytesWaiting(), 0u);
  EXPECT_EQ(port.Write("x", 1), 0u);
}

TEST_F(OpenPort, WriteHandsOverLargeBuffersPieceByPieceToASlowReader) {
  // 200000 bytes is far more than the pty buffer holds, so Write must keep handing over pieces as
  // the slow reader makes room.
  const Bytes block = Pattern(200000);
  Bytes received;
  std::thread reader([&] {
    while (received.size() < block.size()) {
      const Bytes part = pty.ReadAvailable(3000ms);
      // An empty result means nothing came for 3 s; the loop ends and the comparison below fails.
      if (part.empty()) break;
      received.insert(received.end(), part.begin(), part.end());
      std::this_thread::sleep_for(1ms);
    }
  });
  EXPECT_EQ(port.Write(block.data(), static_cast<std::uint32_t>(block.size())), block.size());
  reader.join();
  EXPECT_EQ(received, block);
}

TEST_F(OpenPort, WriteToAStalledReaderReturnsOnlyWhenTheBlockHasLeftAndCloseThenTakesNoTime) {
  // The line is full: the receiver has stopped reading.
  const Bytes filler = Pattern(4096);
  // The device side is made non-blocking briefly so this loop can fill the line toward the
  // controlling side until EAGAIN. stalled counts the bytes it took.
  const int flags = ::fcntl(pty.DeviceFd(), F_GETFL);
  ASSERT_EQ(::fcntl(pty.DeviceFd(), F_SETFL, flags | O_NONBLOCK), 0);
  std::size_t stalled = 0;
  for (ssize_t n; (n = ::write(pty.DeviceFd(), filler.data(), filler.size())) > 0;) stalled += static_cast<std::size_t>(n);
  ::fcntl(pty.DeviceFd(), F_SETFL, flags);
  ASSERT_GT(stalled, 0u);
  const Bytes block = Pattern(4096);
  Bytes received;
  std::thread reader([&] {
    // The reader stays idle for 300 ms and then drains both the filler and the block.
    std::this_thread::sleep_for(300ms);  // the stall
    while (received.size() < stalled + block.size()) {
      const Bytes part = pty.ReadAvailable(3000ms);
      if (part.empty()) break;
      received.insert(received.end(), part.begin(), part.end());
    }
  });
  const auto start = Clock::now();
  EXPECT_EQ(port.Write(block.data(), static_cast<std::uint32_t>(block.size())), block.size());
  // Write returned only after the reader began making room, at least 250 ms in.
  EXPECT_GE(Clock::now() - start, 250ms);
  const auto closing = Clock::now();
  port.Close();
  // Close is quick because the block has already left the port's side.
  EXPECT_LT(Clock::now() - closing, std::chrono::milliseconds(SerialPort::WRITE_TIMEOUT_MS));  // no wait for the queue
  reader.join();
  ASSERT_EQ(received.size(), stalled + block.size());
  // The block follows the filler and must arrive last and unchanged.
  EXPECT_EQ(Bytes(received.end() - static_cast<std::ptrdiff_t>(block.size()), received.end()), block);
}

TEST_F(OpenPort, WriteGivesUpAfterFiveSecondsWhenTheDeviceTakesNoMore) {
  // 1 MiB with nobody reading: the line fills, and Write returns a partial count after giving up.
  const Bytes big = Pattern(1 << 20);
  const auto start = Clock::now();
  const std::uint32_t written = port.Write(big.data(), static_cast<std::uint32_t>(big.size()));
  const auto elapsed = Clock::now() - start;
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());
  // The 4.9 s bound leaves 100 ms of slack under the five-second limit.
  EXPECT_GE(elapsed, 4900ms);
}

TEST_F(OpenPort, BinaryModeCountsOnlyBitZero) {
  struct Case {
    std::uint32_t on;
    bool applied;
  };
  // Odd values (1, 3, 0xFFFFFFFF) apply the switch and even ones (0, 2, 0xFFFFFFFE) do not. In
  // both cases the line stays raw from the open.
  const Case cases[] = {{1, true}, {3, true}, {0xFFFFFFFFu, true},
                        {0, false}, {2, false}, {0xFFFFFFFEu, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(port.SetBinaryMode(c.on), c.applied) << c.on;
    EXPECT_TRUE(IsRawEightBitAt115200(LineOf(pty.DeviceFd()))) << c.on;
  }
}

TEST_F(OpenPort, BinaryModeOnPutsBackARawLineAnotherProgramChanged) {
  // A change by another program: cooked output, input mapping, flow control, canonical mode and
  // echo all turned on.
  termios changed = LineOf(pty.DeviceFd());
  changed.c_oflag |= OPOST | ONLCR;
  changed.c_iflag |= ICRNL | IXON;
  changed.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(::tcsetattr(pty.DeviceFd(), TCSANOW, &changed), 0);

  EXPECT_FALSE(port.SetBinaryMode(2));  // bit 0 clear: nothing changes
  const termios unchanged = LineOf(pty.DeviceFd());
  EXPECT_EQ(unchanged.c_oflag & ONLCR, tcflag_t{ONLCR});
  EXPECT_EQ(unchanged.c_lflag & ICANON, tcflag_t{ICANON});

  // With bit 0 set, the raw line is applied again over the other program's changes.
  EXPECT_TRUE(port.SetBinaryMode(1));
  EXPECT_TRUE(IsRawEightBitAt115200(LineOf(pty.DeviceFd())));
  ASSERT_EQ(port.Write("\n\r", 2), 2u);
  // Both bytes arrive unchanged; with ONLCR still on, the 0x0A would have become CR NL.
  EXPECT_EQ(pty.ReadExactly(2, 2000ms), (Bytes{0x0A, 0x0D}));
}

}  // namespace

}  // namespace morvane
