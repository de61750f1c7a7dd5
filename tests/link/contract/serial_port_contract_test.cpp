// SPDX-License-Identifier: GPL-3.0-or-later
// What SerialPort does on every platform, against a receiver emulator on the
// far end of whatever line the backend gives (serial_port_backend.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/command_frame.h"
#include "link/serial_port.h"
#include "serial_port_backend.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t BAUD = 115200;
constexpr std::uint32_t BLOCK_SIZE = 4096;
constexpr std::uint32_t REPLY_WAIT_MS = 5000;

std::uint32_t Send(SerialPort& port, const CommandFrame& frame) {
  const FrameBytes bytes = frame.Bytes();
  return port.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::uint32_t Send(SerialPort& port, std::uint8_t command) {
  return Send(port, MakeFrame(command, FRAME_KIND_COMMAND, 0, 0));
}

// Reads one 12-byte reply once all of it is waiting.
FrameBytes ReadReply(SerialPort& port) {
  FrameBytes reply{};
  EXPECT_TRUE(port.WaitForBytes(FRAME_SIZE, REPLY_WAIT_MS));
  EXPECT_EQ(port.Read(reply.data(), FRAME_SIZE), FRAME_SIZE);
  return reply;
}

// The connection check: the receiver answers with exactly one plain
// acknowledgement. A second connect is the marker: anything that followed the
// first reply would arrive ahead of the second one, so exactly 12 bytes that
// are the acknowledgement prove nothing more came.
void ExpectExactlyOnePlainAck(SerialPort& port) {
  ASSERT_EQ(Send(port, CMD_CONNECT), FRAME_SIZE);
  EXPECT_EQ(ReadReply(port), PLAIN_ACK.Bytes());
  ASSERT_EQ(Send(port, CMD_CONNECT), FRAME_SIZE);
  ASSERT_TRUE(port.WaitForBytes(FRAME_SIZE, REPLY_WAIT_MS));
  EXPECT_EQ(port.BytesWaiting(), FRAME_SIZE);
  EXPECT_EQ(ReadReply(port), PLAIN_ACK.Bytes());
}

bool IsVariantFrame(const FrameBytes& frame) { return CommandFrame::FromBytes(frame).kind == FRAME_KIND_VARIANT; }

// Whether another opener can have the device now: ours has let it go.
bool FreeForOthers(const std::string& device) {
  SerialPort other;
  return other.OpenDevice(device, BAUD);
}

class SerialPortContract : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(backend, nullptr);
    ASSERT_FALSE(backend->Receiver().empty()) << "the backend has no receiver to talk to";
  }
  std::unique_ptr<SerialPortBackend> backend = MakeSerialPortBackend();
};

TEST_F(SerialPortContract, NeverOpenedPortDoesNothingAndWaitsForNothing) {
  SerialPort port;
  std::array<std::uint8_t, 16> buffer{};
  buffer.fill(0xEE);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.BytesWaiting(), 0U);
  EXPECT_EQ(port.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())), 0U);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
  EXPECT_EQ(port.Write("abc", 3), 0U);
  EXPECT_FALSE(port.SetBinaryMode(1));
  const auto start = Clock::now();
  EXPECT_FALSE(port.WaitForBytes(1, 5000));
  EXPECT_LT(Clock::now() - start, 2s);  // false at once, not after its time
  port.Close();
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortContract, AbsentDeviceFailsSaysWhyAndLeavesNothingToClose) {
  {
    SerialPort port;
    EXPECT_FALSE(port.OpenDevice(backend->AbsentDevice(), BAUD));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.LastError().empty());
    EXPECT_EQ(port.BytesWaiting(), 0U);
    EXPECT_EQ(port.Write("x", 1), 0U);
    port.Close();
    port.Close();
  }  // destroyed after a failed open: closes nothing either
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  EXPECT_EQ(port.LastError(), "");
  port.Close();
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(FreeForOthers(backend->Receiver()));
}

TEST_F(SerialPortContract, ConnectIsAnsweredWithExactlyOnePlainAck) {
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  EXPECT_TRUE(port.SetBinaryMode(1));
  ExpectExactlyOnePlainAck(port);
  EXPECT_TRUE(backend->ReceiverReported(backend->Receiver(), "frame CMD_CONNECT"));
}

TEST_F(SerialPortContract, ReadTakesOnlyWhatIsWaitingAndLeavesTheBufferAloneWhenNothingIs) {
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  std::array<std::uint8_t, 64> buffer{};
  buffer.fill(0xEE);
  EXPECT_EQ(port.BytesWaiting(), 0U);
  EXPECT_EQ(port.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())), 0U);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));

  ASSERT_EQ(Send(port, CMD_CONNECT), FRAME_SIZE);
  ASSERT_TRUE(port.WaitForBytes(FRAME_SIZE, REPLY_WAIT_MS));
  EXPECT_EQ(port.Read(buffer.data(), 2), 2U);
  EXPECT_EQ(port.BytesWaiting(), FRAME_SIZE - 2);
  EXPECT_EQ(port.Read(buffer.data() + 2, static_cast<std::uint32_t>(buffer.size() - 2)), FRAME_SIZE - 2);
  const FrameBytes ack = PLAIN_ACK.Bytes();
  EXPECT_TRUE(std::equal(ack.begin(), ack.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + FRAME_SIZE, buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
  EXPECT_EQ(port.BytesWaiting(), 0U);
}

TEST_F(SerialPortContract, OpenOnAnOpenPortMovesToTheNewDeviceAndFreesTheOld) {
  if (backend->SecondReceiver().empty()) GTEST_SKIP() << "one line only";
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  ASSERT_TRUE(port.OpenDevice(backend->SecondReceiver(), BAUD));
  EXPECT_TRUE(FreeForOthers(backend->Receiver()));
  // The receiver on the second device names its own variant.
  ASSERT_EQ(Send(port, CMD_READ), FRAME_SIZE);
  const auto variant = static_cast<std::uint8_t>(backend->SecondVariant() + 1);
  EXPECT_EQ(ReadReply(port), MakeFrame(variant, FRAME_KIND_VARIANT, 0, 0).Bytes());
  Send(port, CMD_STOP);
}

TEST_F(SerialPortContract, FailedOpenOnAnOpenPortLeavesItClosedAndTheOldDeviceFree) {
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  EXPECT_FALSE(port.OpenDevice(backend->AbsentDevice(), BAUD));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.BytesWaiting(), 0U);
  EXPECT_TRUE(FreeForOthers(backend->Receiver()));
}

// A reply nobody read (another program's) is still in the driver when the
// port opens; it must not be taken for the answer to our command.
TEST_F(SerialPortContract, InputFromBeforeTheOpenIsNeverTakenForAReply) {
  const std::shared_ptr<void> holder = backend->LeaveReplyUnread(backend->Receiver());
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  EXPECT_EQ(port.BytesWaiting(), 0U);
  ExpectExactlyOnePlainAck(port);
}

// A receiver stopped in the middle of a block still sends the rest of it.
// A port opened meanwhile (the same program starting over) waits for the line
// to fall quiet, and never takes that rest for the reply to its command.
TEST_F(SerialPortContract, TheRestOfABlockStillComingAtTheOpenIsNeverTakenForAReply) {
  const std::string device = backend->PacedReceiver();
  if (device.empty()) GTEST_SKIP() << "no receiver that keeps the line's pace";
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(device, BAUD));
  ASSERT_EQ(Send(port, CMD_READ), FRAME_SIZE);
  ASSERT_TRUE(IsVariantFrame(ReadReply(port)));
  // The first block is on its way: leave it after its first bytes.
  ASSERT_TRUE(port.WaitForBytes(64, REPLY_WAIT_MS));
  port.Close();
  ASSERT_TRUE(port.OpenDevice(device, BAUD));
  EXPECT_EQ(port.BytesWaiting(), 0U);
  ExpectExactlyOnePlainAck(port);
}

// As the read dialog waits: a block is read only once all 4096 bytes are
// counted waiting, though a driver may hold fewer (4095 on a pseudo-terminal).
TEST_F(SerialPortContract, AWholeBlockIsCountedWaitingThoughTheDriverHoldsLess) {
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  ASSERT_EQ(Send(port, CMD_READ), FRAME_SIZE);
  EXPECT_TRUE(IsVariantFrame(ReadReply(port)));
  EXPECT_TRUE(port.WaitForBytes(BLOCK_SIZE, REPLY_WAIT_MS));
  std::vector<std::uint8_t> block(BLOCK_SIZE);
  EXPECT_EQ(port.Read(block.data(), BLOCK_SIZE), BLOCK_SIZE);
  EXPECT_EQ(port.BytesWaiting(), 0U);  // the next block waits for our acknowledgement
  Send(port, CMD_STOP);
}

// WaitForBytes is what morvane-cli waits with: it wakes as the bytes come,
// long before its time limit.
// A line that never takes what is written (its output stopped, as after an
// XOFF that never ends): the connection check's write gives up within the
// time a write may take, short, and the port closes at once after it, so a
// panel waiting on it never hangs.
TEST_F(SerialPortContract, AWriteThatNeverEndsGivesUpWithinTheWriteTimeout) {
  const std::string device = backend->StoppedLine();
  if (device.empty()) GTEST_SKIP() << "no line whose output stays stopped";
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(device, BAUD));
  const auto start = Clock::now();
  EXPECT_LT(Send(port, CMD_CONNECT), FRAME_SIZE);
  const auto spent = Clock::now() - start;
  // The driver's own bound, and a cancelled transfer's last half second.
  EXPECT_LT(spent, std::chrono::milliseconds(SerialPort::WRITE_TIMEOUT_MS) + 2s);
  const auto closing = Clock::now();
  port.Close();
  EXPECT_LT(Clock::now() - closing, 2s);
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(SerialPortContract, WaitForBytesReturnsOnceTheReplyIsWaiting) {
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  ASSERT_EQ(Send(port, CMD_CONNECT), FRAME_SIZE);
  const auto start = Clock::now();
  EXPECT_TRUE(port.WaitForBytes(FRAME_SIZE, 20000));
  EXPECT_LT(Clock::now() - start, 10s);
  EXPECT_EQ(port.BytesWaiting(), FRAME_SIZE);
}

TEST_F(SerialPortContract, WaitForBytesGivesUpAtItsTimeWhenNothingComes) {
  // A receiver that answers nothing where there is one; else one asked nothing.
  const bool silent = !backend->SilentReceiver().empty();
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(silent ? backend->SilentReceiver() : backend->Receiver(), BAUD));
  if (silent) {
    ASSERT_EQ(Send(port, CMD_CONNECT), FRAME_SIZE);
  }
  const auto start = Clock::now();
  EXPECT_FALSE(port.WaitForBytes(1, 300));
  EXPECT_GE(Clock::now() - start, 290ms);
  EXPECT_EQ(port.BytesWaiting(), 0U);
}

// Three blocks acknowledged unread come to more than the port's queue holds:
// a wait for more than the queue is met once the queue is full.
TEST_F(SerialPortContract, WaitForBytesAboveTheQueueSizeIsMetByAFullQueue) {
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(backend->Receiver(), BAUD));
  ASSERT_EQ(Send(port, CMD_READ), FRAME_SIZE);
  const FrameBytes variantFrame = ReadReply(port);
  ASSERT_TRUE(IsVariantFrame(variantFrame));
  for (std::uint32_t blocks = 1; blocks <= 2; ++blocks) {
    ASSERT_TRUE(port.WaitForBytes(blocks * BLOCK_SIZE, REPLY_WAIT_MS));
    Send(port, CommandFrame::FromBytes(variantFrame));
  }
  EXPECT_TRUE(port.WaitForBytes(SerialPort::QUEUE_SIZE + 5000, REPLY_WAIT_MS));
  EXPECT_EQ(port.BytesWaiting(), SerialPort::QUEUE_SIZE);
  Send(port, CMD_STOP);
}

}  // namespace

}  // namespace morvane
