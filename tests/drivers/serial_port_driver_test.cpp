// SPDX-License-Identifier: GPL-3.0-or-later
// What only a real kernel driver shows of SerialPort: run in the driver rig's
// guest against the device named by MORVANE_RIG_DEVICE, with a receiver
// emulator on the far end: a driver's output queue and a UART's line settings.
// The contract every platform shares (../link/contract/) runs beside it.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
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
// The second connect is the marker: anything that followed the first reply
// would arrive ahead of the second one.
bool ReceiverAnswers(SerialPort& port) {
  for (int exchange = 0; exchange < 2; ++exchange) {
    if (port.Write(CONNECT.data(), 12) != 12) return false;
    if (!port.WaitForBytes(12, 3000)) return false;
    Frame reply{};
    if (port.BytesWaiting() != 12 || port.Read(reply.data(), 12) != 12 || reply != PLAIN_ACK) return false;
  }
  return true;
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
