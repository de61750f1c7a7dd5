// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting on the device for a whole reply or block, and opening a device by path.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "link/serial_port.h"
#include "pty_pair.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Every test opens the pty at this rate.
constexpr std::uint32_t BAUD = 115200;

// Each test gets a fresh pty whose device end the port has already opened; SetUp aborts the test
// if either the pty or the open failed.
class WaitingPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.IsOpen());
    ASSERT_TRUE(port.OpenDevice(pty.DevicePath(), BAUD));
  }
  PtyPair pty;
  SerialPort port;
};

TEST(SerialPortOpenDevice, OpensByPathAndFailsOnAMissingOrHeldDevice) {
  PtyPair pty;
  ASSERT_TRUE(pty.IsOpen());
  SerialPort first;
  SerialPort second;
  // A path with no device fails and leaves the port closed; then a second opener of a device that
  // is already held fails until the first one closes.
  EXPECT_FALSE(first.OpenDevice("/dev/no-such-serial-device", BAUD));
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(first.OpenDevice(pty.DevicePath(), BAUD));
  EXPECT_FALSE(second.OpenDevice(pty.DevicePath(), BAUD));
  first.Close();
  EXPECT_TRUE(second.OpenDevice(pty.DevicePath(), BAUD));
}

TEST_F(WaitingPort, ReturnsOnceTheLastOfTheBytesHasArrived) {
  // The 4096 bytes arrive as 3000 and then 1096 after 50 ms, so WaitForBytes must keep waiting
  // past the first batch rather than return when bytes first show up.
  std::thread sender([&] {
    pty.WriteAll(Bytes(3000, 0x11));
    std::this_thread::sleep_for(50ms);
    pty.WriteAll(Bytes(1096, 0x22));
  });
  EXPECT_TRUE(port.WaitForBytes(4096, 5000));
  sender.join();
  EXPECT_GE(port.BytesWaiting(), 4096u);
}

TEST_F(WaitingPort, RunsOutWithFewerBytesAndLeavesThemWaiting) {
  ASSERT_TRUE(pty.WriteAll(Bytes(11, 0x33)));
  // Eleven bytes never reach twelve, so the wait ends false after 200 ms; the bytes stay queued,
  // and a zero timeout succeeds at once when enough are already waiting.
  EXPECT_FALSE(port.WaitForBytes(12, 200));
  EXPECT_EQ(port.BytesWaiting(), 11u);
  EXPECT_TRUE(port.WaitForBytes(11, 0));
}

TEST_F(WaitingPort, AskingForMoreThanTheQueueHoldsWaitsForAFullQueue) {
  ASSERT_TRUE(pty.WriteAll(Bytes(SerialPort::QUEUE_SIZE + 100, 0x44)));
  // Asking for one byte more than the queue holds is satisfied by a full queue, and the extra 100
  // bytes stay outside it, so BytesWaiting reports exactly QUEUE_SIZE.
  EXPECT_TRUE(port.WaitForBytes(SerialPort::QUEUE_SIZE + 1, 5000));
  EXPECT_EQ(port.BytesWaiting(), SerialPort::QUEUE_SIZE);
}

TEST_F(WaitingPort, AfterAHangUpItKeepsWhatArrivedAndNeverGetsMore) {
  ASSERT_TRUE(pty.WriteAll({1, 2, 3}));
  ASSERT_TRUE(port.WaitForBytes(3, 2000));
  pty.HangUp();
  // After the hang-up no fourth byte can come, so the wait fails, while the three bytes already
  // received are kept.
  EXPECT_FALSE(port.WaitForBytes(4, 100));
  EXPECT_EQ(port.BytesWaiting(), 3u);
}

TEST(SerialPortWait, ClosedPortHasNothingToWaitFor) {
  SerialPort port;
  // A port never opened has no bytes and cannot get any, so the wait returns false.
  EXPECT_FALSE(port.WaitForBytes(1, 10));
}

}  // namespace

}  // namespace morvane
