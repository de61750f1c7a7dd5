// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Win32 serial port shows, under Wine against Linux receiver
// emulators on the prefix's COM ports (with-receivers.sh): COM names, the
// device's DCB, the system's error texts, the binary flag, a whole 2 MiB read.
// What every platform shares is in ../contract/serial_port_contract_test.cpp.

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

TEST(SerialPortWin32, DeviceNameIsComAndTheNumber) {
  struct Case {
    std::int64_t port;
    const char* name;
  };
  for (const Case& c : {Case{1, "COM1"}, Case{4, "COM4"}, Case{0, "COM0"}, Case{-1, "COM-1"}}) {
    EXPECT_EQ(SerialPort::DeviceName(c.port), c.name) << c.port;
  }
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

// A port held by another program cannot show here: Wine lets a second opener
// have a serial device that the first opened exclusively.
TEST(SerialPortWin32, LastErrorSaysWhyTheOpenFailed) {
  const std::string next = ": connect the receiver's cable or adapter";
  {
    // No device named at all: nothing to ask the system about.
    SerialPort port;
    EXPECT_FALSE(port.OpenDevice("", BAUD));
    EXPECT_EQ(port.OpenError().state, PortState::NO_DEVICE);
    EXPECT_EQ(port.OpenError().systemCode, 0);
    EXPECT_EQ(port.LastError(), "no serial port" + next);
  }
  for (const char* device : {"COM9", "\\\\.\\COM9"}) {
    SerialPort port;
    EXPECT_FALSE(port.OpenDevice(device, BAUD));
    EXPECT_EQ(port.OpenError().state, PortState::NO_DEVICE) << device;
    EXPECT_NE(port.OpenError().systemCode, 0) << device;
    // The system's own text, from its UTF-16 words, between what happened and what to do.
    EXPECT_EQ(port.LastError(), "no serial port (" + port.OpenError().systemText + ")" + next) << device;
    EXPECT_FALSE(port.OpenError().systemText.empty()) << device;
  }
  // Not a serial device: the system's own words.
  SerialPort port;
  EXPECT_FALSE(port.OpenDevice("NUL", BAUD));
  EXPECT_FALSE(port.LastError().empty());
  EXPECT_NE(port.OpenError().state, PortState::NO_DEVICE);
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

}  // namespace morvane
