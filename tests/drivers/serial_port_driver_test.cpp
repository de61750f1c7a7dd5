// SPDX-License-Identifier: GPL-3.0-or-later
// SerialPort on a real kernel driver: run in the driver rig's guest against
// the device named by MORVANE_RIG_DEVICE, with a receiver emulator on the far
// end. What a pseudo-terminal cannot show: a driver's output queue, a UART's
// line settings, bytes a driver took in before the port was opened.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/serial_port.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Frame = std::array<std::uint8_t, 12>;

constexpr Frame CONNECT = {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o', 0x00, 0x10, 0x00, 0x00};
constexpr Frame PLAIN_ACK = {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o', 0x00, 0x00, 0x00, 0x00};

std::string Device() {
  const char* d = std::getenv("MORVANE_RIG_DEVICE");
  return d != nullptr ? d : "";
}

termios LineOf(const std::string& device) {
  termios t{};
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << device;
  if (fd >= 0) {
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
  }
  return t;
}

// What another program leaves behind: a cooked line with XON/XOFF on, 9600 baud.
void LeaveACookedLine(const std::string& device) {
  ASSERT_EQ(std::system(("stty -F " + device + " 9600 sane ixon ixoff clocal").c_str()), 0);
}

// The connection check by hand: the receiver answers with exactly one frame.
bool ReceiverAnswers(SerialPort& port) {
  if (port.Write(CONNECT.data(), 12) != 12) return false;
  if (!port.WaitForBytes(12, 3000)) return false;
  std::this_thread::sleep_for(50ms);  // nothing beyond the frame may follow
  Frame reply{};
  return port.BytesWaiting() == 12 && port.Read(reply.data(), 12) == 12 && reply == PLAIN_ACK;
}

class DriverPort : public ::testing::Test {
 protected:
  void SetUp() override {
    device = Device();
    ASSERT_FALSE(device.empty()) << "MORVANE_RIG_DEVICE names the device under test";
  }
  std::string device;
};

TEST_F(DriverPort, OpensExclusivelyAlsoForRootAsARawLineAndPutsTheLineBackOnClose) {
  ASSERT_EQ(::geteuid(), 0u);
  LeaveACookedLine(device);
  const termios before = LineOf(device);
  ASSERT_NE(before.c_iflag & (IXON | IXOFF), 0u);

  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(device, 115200));
  SerialPort second;
  EXPECT_FALSE(second.OpenDevice(device, 115200));

  const termios open = LineOf(device);
  EXPECT_EQ(open.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(open.c_oflag & OPOST, 0u);
  EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(open.c_cflag & CSIZE, tcflag_t{CS8});
  EXPECT_EQ(open.c_cflag & (PARENB | CSTOPB), 0u);  // 8N1 as the driver had it
  EXPECT_EQ(cfgetospeed(&open), speed_t{B115200});
  EXPECT_EQ(cfgetispeed(&open), speed_t{B115200});
  EXPECT_TRUE(ReceiverAnswers(port));

  port.Close();
  const termios after = LineOf(device);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(cfgetospeed(&after), speed_t{B9600});
  EXPECT_TRUE(second.OpenDevice(device, 115200));
}

// Another program holds the device open without reading: the receiver's reply
// to what that program sent sits in the driver when our port opens.
TEST_F(DriverPort, InputTheDriverHeldBeforeTheOpenIsNeverTakenForAReply) {
  ASSERT_EQ(std::system(("stty -F " + device + " raw -echo clocal 115200").c_str()), 0);
  const int holder = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::write(holder, CONNECT.data(), 12), 12);
  int held = 0;
  for (auto deadline = Clock::now() + 5s; held < 12 && Clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
    ASSERT_EQ(::ioctl(holder, FIONREAD, &held), 0);
  }
  ASSERT_EQ(held, 12);

  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(device, 115200));
  EXPECT_EQ(port.BytesWaiting(), 0u);
  EXPECT_TRUE(ReceiverAnswers(port));
  port.Close();
  ::close(holder);
}

// The far end stops reading (the rig stops its receiver): the UART's queue
// fills and Write waits for it, up to its bound, and Close is quick after.
TEST_F(DriverPort, WriteWaitsForTheOutputQueueToAStalledReaderUpToItsBound) {
  if (std::getenv("MORVANE_RIG_STALLED") == nullptr) GTEST_SKIP() << "needs the far end stopped";
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(device, 115200));
  const std::vector<std::uint8_t> block(4096, 0x55);
  Clock::duration longest{};
  std::uint32_t last = 0;
  for (int i = 0; i < 200 && longest < 4900ms; ++i) {
    const auto start = Clock::now();
    last = port.Write(block.data(), 4096);
    longest = std::max(longest, Clock::now() - start);
    if (last < 4096) break;
  }
  EXPECT_GE(longest, 4900ms);
  EXPECT_LT(longest, 7000ms);
  const auto closing = Clock::now();
  port.Close();
  EXPECT_LT(Clock::now() - closing, 1000ms);
}

}  // namespace

}  // namespace morvane
