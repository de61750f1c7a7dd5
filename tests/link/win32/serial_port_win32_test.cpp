// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 serial port under Wine, against Linux receiver emulators on the
// prefix's COM ports (with-receivers.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "com_ports.h"
#include "link/command_frame.h"
#include "link/serial_port.h"

namespace morvane {

using namespace comtest;

namespace {

constexpr std::size_t BLOCK_SIZE = 4096;
constexpr std::uint32_t TWO_MIB_BLOCKS = 512;

std::uint32_t WriteFrame(SerialPort& port, const CommandFrame& frame) {
  const FrameBytes bytes = frame.Bytes();
  return port.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

FrameBytes VariantFrameOf(int variant) {
  return MakeFrame(static_cast<std::uint8_t>(variant + 1), FRAME_KIND_VARIANT, 0, 0).Bytes();
}

// Another program's settings: in-band flow control on, and stop bits of its own.
void LeaveXonXoffOn(std::int64_t n) {
  OtherOpener other(n);
  ASSERT_TRUE(other.Opened());
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  ASSERT_TRUE(GetCommState(other.Handle(), &dcb));
  dcb.BaudRate = 9600;
  dcb.StopBits = TWOSTOPBITS;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  ASSERT_TRUE(SetCommState(other.Handle(), &dcb));
  ASSERT_TRUE(GetCommState(other.Handle(), &dcb));
  ASSERT_TRUE(dcb.fOutX && dcb.fInX);
}

// Reads one 12-byte reply once all of it is waiting.
FrameBytes ReadReply(SerialPort& port) {
  FrameBytes reply{};
  EXPECT_GE(WaitForBytes(port, FRAME_SIZE), FRAME_SIZE);
  EXPECT_EQ(port.Read(reply.data(), FRAME_SIZE), FRAME_SIZE);
  return reply;
}

}  // namespace

TEST(SerialPortWin32, NeverOpenedPortTouchesNoDevice) {
  SerialPort port;
  std::array<std::uint8_t, 4> buffer{0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.BytesWaiting(), 0U);
  EXPECT_EQ(port.Write(buffer.data(), 4), 0U);
  EXPECT_EQ(port.Read(buffer.data(), 4), 0U);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_FALSE(port.SetBinaryMode(1));
}

TEST(SerialPortWin32, DeviceNameIsComAndTheNumber) {
  struct Case {
    std::int64_t port;
    const char* name;
  };
  for (const Case& c : {Case{1, "COM1"}, Case{4, "COM4"}, Case{0, "COM0"}, Case{-1, "COM-1"}}) {
    EXPECT_EQ(SerialPort::DeviceName(c.port), c.name) << c.port;
  }
}

TEST(SerialPortWin32, AbsentDeviceFailsAndLeavesNothingToClose) {
  {
    SerialPort port;
    EXPECT_FALSE(port.Open(ABSENT_PORT, BAUD));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.BytesWaiting(), 0U);
    port.Close();
    port.Close();
  }  // destroyed after a failed Open: closes nothing either
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  port.Close();
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  // Really released: any opener gets it now.
  EXPECT_TRUE(OtherOpener(TWO_MIB_PORT).Opened());
}

TEST(SerialPortWin32, ConnectIsAnsweredWithPlainAck) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  EXPECT_TRUE(port.SetBinaryMode(1));
  EXPECT_EQ(WriteFrame(port, MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0)), FRAME_SIZE);
  EXPECT_EQ(ReadReply(port), PLAIN_ACK.Bytes());
  EXPECT_TRUE(WaitForReceiverEvent(TWO_MIB_PORT, "frame CMD_CONNECT"));
}

TEST(SerialPortWin32, ReadTakesOnlyWhatIsWaitingAndNothingWhenNothingIs) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  std::array<std::uint8_t, 64> buffer{};
  buffer.fill(0xEE);
  EXPECT_EQ(port.BytesWaiting(), 0U);
  EXPECT_EQ(port.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())), 0U);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));

  WriteFrame(port, MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0));
  ASSERT_EQ(WaitForBytes(port, FRAME_SIZE), FRAME_SIZE);
  ASSERT_EQ(port.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())), FRAME_SIZE);
  const FrameBytes ack = PLAIN_ACK.Bytes();
  EXPECT_TRUE(std::equal(ack.begin(), ack.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + FRAME_SIZE, buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
  EXPECT_EQ(port.BytesWaiting(), 0U);
}

TEST(SerialPortWin32, OpenOnAnOpenPortMovesToTheNewOne) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  ASSERT_TRUE(port.Open(SECOND_PORT, BAUD));
  EXPECT_TRUE(OtherOpener(TWO_MIB_PORT).Opened());
  // The receiver on the second port names its own variant.
  WriteFrame(port, MakeFrame(CMD_READ, FRAME_KIND_COMMAND, 0, 0));
  EXPECT_EQ(ReadReply(port), VariantFrameOf(SECOND_VARIANT));
  WriteFrame(port, MakeFrame(CMD_STOP, FRAME_KIND_COMMAND, 0, 0));
}

TEST(SerialPortWin32, FailedOpenOnAnOpenPortLeavesItClosedAndTheOldPortFree) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  EXPECT_FALSE(port.Open(ABSENT_PORT, BAUD));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.BytesWaiting(), 0U);
  EXPECT_TRUE(OtherOpener(TWO_MIB_PORT).Opened());
}

// A pseudo-terminal forces 8 bits without parity whatever is asked, so of the
// settings Open must leave alone only the stop bits can show here.
TEST(SerialPortWin32, OpenSetsTheSpeedTurnsXonXoffOffAndKeepsTheStopBits) {
  LeaveXonXoffOn(TWO_MIB_PORT);
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  {
    SerialPort port;
    ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  }
  OtherOpener other(TWO_MIB_PORT);
  ASSERT_TRUE(other.Opened());
  ASSERT_TRUE(GetCommState(other.Handle(), &dcb));
  EXPECT_EQ(dcb.BaudRate, BAUD);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
}

// A reply nobody read (here: to another program) is still in the driver when
// the port is opened; it must not be taken for the answer to our command.
TEST(SerialPortWin32, InputFromBeforeTheOpenIsDiscarded) {
  {
    OtherOpener other(SECOND_PORT);
    ASSERT_TRUE(other.Opened());
    const FrameBytes connect = MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0).Bytes();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(other.Handle(), connect.data(), FRAME_SIZE, &written, nullptr));
    COMSTAT status{};
    DWORD errors = 0;
    for (int i = 0; i < 500 && status.cbInQue < FRAME_SIZE; ++i) {
      Sleep(10);
      ASSERT_TRUE(ClearCommError(other.Handle(), &errors, &status));
    }
    ASSERT_GE(status.cbInQue, FRAME_SIZE);
  }
  SerialPort port;
  ASSERT_TRUE(port.Open(SECOND_PORT, BAUD));
  EXPECT_EQ(port.BytesWaiting(), 0U);
  WriteFrame(port, MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0));
  EXPECT_EQ(ReadReply(port), PLAIN_ACK.Bytes());
  EXPECT_EQ(port.BytesWaiting(), 0U);
}

// A port held by another program cannot show here: Wine lets a second opener
// have a serial device that the first opened exclusively.
TEST(SerialPortWin32, LastErrorSaysWhyTheOpenFailed) {
  struct Case {
    const char* device;
    const char* reason;
  };
  for (const Case& c : {Case{"COM9", "no such port"}, Case{"", "no such port"}, Case{"\\\\.\\COM9", "no such port"}}) {
    SerialPort port;
    EXPECT_FALSE(port.OpenDevice(c.device, BAUD));
    EXPECT_EQ(port.LastError(), c.reason) << c.device;
  }
  // Not a serial device: the system's own words.
  SerialPort port;
  EXPECT_FALSE(port.OpenDevice("NUL", BAUD));
  EXPECT_FALSE(port.LastError().empty());
  EXPECT_NE(port.LastError(), "no such port");
  EXPECT_TRUE(port.Open(SECOND_PORT, BAUD));
  EXPECT_EQ(port.LastError(), "");
}

TEST(SerialPortWin32, BinaryModeSwitchesGoToTheDevice) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  // Only bit 0 counts; the driver keeps transferring bytes as they are.
  EXPECT_TRUE(port.SetBinaryMode(2));
  EXPECT_TRUE(port.SetBinaryMode(1));
  WriteFrame(port, MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0));
  EXPECT_EQ(ReadReply(port), PLAIN_ACK.Bytes());
}

// The read exchange as the read dialog drives it: every block answered with
// the variant frame, all 512 blocks compared with the receiver's ROM file.
TEST(SerialPortWin32, WholeTwoMebibyteReadArrivesByteForByte) {
  const std::vector<std::uint8_t> rom = ReadFileBytes(PortsFolder() + "\\receiver1.rom");
  ASSERT_EQ(rom.size(), 13 + TWO_MIB_BLOCKS * BLOCK_SIZE);

  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  ASSERT_TRUE(port.SetBinaryMode(1));
  WriteFrame(port, MakeFrame(CMD_READ, FRAME_KIND_COMMAND, 0, 0));
  const FrameBytes variantFrame = VariantFrameOf(TWO_MIB_VARIANT);
  ASSERT_EQ(ReadReply(port), variantFrame);

  std::vector<std::uint8_t> received(TWO_MIB_BLOCKS * BLOCK_SIZE);
  for (std::uint32_t block = 0; block < TWO_MIB_BLOCKS; ++block) {
    std::size_t have = 0;
    while (have < BLOCK_SIZE) {
      ASSERT_GT(WaitForBytes(port, 1), 0U) << "block " << block << " stalled at " << have;
      const std::size_t offset = block * BLOCK_SIZE + have;
      have += port.Read(received.data() + offset, static_cast<std::uint32_t>(BLOCK_SIZE - have));
    }
    WriteFrame(port, CommandFrame::FromBytes(variantFrame));
  }
  WriteFrame(port, MakeFrame(CMD_READ_DONE, FRAME_KIND_COMMAND, 0, 0));

  EXPECT_EQ(port.BytesWaiting(), 0U);
  const auto mismatch = std::mismatch(received.begin(), received.end(), rom.begin() + 13);
  EXPECT_TRUE(mismatch.first == received.end())
      << "first difference at byte " << (mismatch.first - received.begin());
  EXPECT_TRUE(WaitForReceiverEvent(TWO_MIB_PORT, "read-complete blocks=512"));
}

// As the read dialog drives it: a block is read only once all 4096 bytes are
// counted waiting. A pseudo-terminal under Wine holds at most 4095, so the
// port must count what it has already taken from the driver.
TEST(SerialPortWin32, AWholeBlockIsCountedWaitingThoughTheDriverHoldsLess) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  WriteFrame(port, MakeFrame(CMD_READ, FRAME_KIND_COMMAND, 0, 0));
  ASSERT_EQ(ReadReply(port), VariantFrameOf(TWO_MIB_VARIANT));
  EXPECT_EQ(WaitForBytes(port, BLOCK_SIZE), BLOCK_SIZE);
  std::vector<std::uint8_t> block(BLOCK_SIZE);
  EXPECT_EQ(port.Read(block.data(), BLOCK_SIZE), BLOCK_SIZE);
  EXPECT_EQ(port.BytesWaiting(), 0U);
  WriteFrame(port, MakeFrame(CMD_STOP, FRAME_KIND_COMMAND, 0, 0));
}

// WaitForBytes is what the command-line program waits with: it must wake as
// the bytes come, not at its time limit, and give up at that limit.
TEST(SerialPortWin32, WaitForBytesReturnsOnceTheReplyIsWaiting) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  WriteFrame(port, MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(port.WaitForBytes(FRAME_SIZE, 20000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(port.BytesWaiting(), FRAME_SIZE);
}

TEST(SerialPortWin32, WaitForBytesGivesUpAtItsTimeOnASilentReceiver) {
  SerialPort port;
  ASSERT_TRUE(port.Open(SILENT_PORT, BAUD));
  WriteFrame(port, MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.WaitForBytes(1, 300));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_EQ(port.BytesWaiting(), 0U);
}

TEST(SerialPortWin32, WaitForBytesOnAClosedPortIsFalseAtOnce) {
  SerialPort port;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.WaitForBytes(1, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Three blocks acknowledged unread come to more than the port's queue holds:
// a wait for more than the queue is met once the queue is full.
TEST(SerialPortWin32, WaitForBytesAboveTheQueueSizeIsMetByAFullQueue) {
  SerialPort port;
  ASSERT_TRUE(port.Open(TWO_MIB_PORT, BAUD));
  WriteFrame(port, MakeFrame(CMD_READ, FRAME_KIND_COMMAND, 0, 0));
  const FrameBytes variantFrame = VariantFrameOf(TWO_MIB_VARIANT);
  for (std::uint32_t blocks = 1; blocks <= 2; ++blocks) {
    ASSERT_TRUE(port.WaitForBytes(static_cast<std::uint32_t>(FRAME_SIZE + blocks * BLOCK_SIZE), 5000));
    WriteFrame(port, CommandFrame::FromBytes(variantFrame));
  }
  EXPECT_TRUE(port.WaitForBytes(SerialPort::QUEUE_SIZE + 5000, 5000));
  EXPECT_EQ(port.BytesWaiting(), SerialPort::QUEUE_SIZE);
  WriteFrame(port, MakeFrame(CMD_STOP, FRAME_KIND_COMMAND, 0, 0));
}

}  // namespace morvane
