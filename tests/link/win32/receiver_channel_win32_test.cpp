// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's frames over the Win32 serial port, under Wine.

#include <gtest/gtest.h>

#include <chrono>

#include "com_ports.h"
#include "link/command_frame.h"
#include "link/receiver_channel.h"
#include "service/connection_check.h"
#include "service/transfer_line.h"

namespace morvane {

using namespace comtest;

namespace {

// The connection check of the dialogs, connect and ports, CMD_CONNECT already sent.
bool Acknowledged(ReceiverChannel& channel) {
  // The check passes only when AwaitAcknowledge reports CheckAnswer::Answered for CONNECT_ANSWER.
  ChannelLine line(channel);
  return AwaitAcknowledge(line, CONNECT_ANSWER) == CheckAnswer::Answered;
}

}  // namespace

TEST(ReceiverChannelWin32, ConnectIsAcknowledged) {
  ReceiverChannel channel;
  ASSERT_TRUE(channel.Open(TWO_MIB_PORT, BAUD));
  ASSERT_TRUE(channel.SetBinaryMode(1));
  // SendCommand returns the bytes it wrote, which is one whole frame.
  EXPECT_EQ(channel.SendCommand(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0), FRAME_SIZE);
  EXPECT_TRUE(Acknowledged(channel));
  EXPECT_TRUE(WaitForReceiverEvent(TWO_MIB_PORT, "frame CMD_CONNECT"));
  // An answered check sends no CMD_STOP, so none may appear in the receiver's log.
  EXPECT_EQ(ReceiverEvents(TWO_MIB_PORT).find("CMD_STOP"), std::string::npos);
}

TEST(ReceiverChannelWin32, SilenceFailsAfterAboutTwoSecondsAndSendsStop) {
  ReceiverChannel channel;
  ASSERT_TRUE(channel.Open(SILENT_PORT, BAUD));
  channel.SendCommand(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Acknowledged(channel));
  // The check must wait out its whole window of at least 1900 ms before failing, and the receiver
  // must then log the CMD_STOP it sent.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_TRUE(WaitForReceiverEvent(SILENT_PORT, "frame CMD_STOP"));
}

TEST(ReceiverChannelWin32, StrayByteAheadOfTheAcknowledgementFailsAndStaysWaiting) {
  ReceiverChannel channel;
  ASSERT_TRUE(channel.Open(STRAY_BYTE_PORT, BAUD));
  channel.SendCommand(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0);
  // Waiting for the receiver's reply event makes sure the stray byte and the acknowledgement have
  // both been sent before the check runs.
  ASSERT_TRUE(WaitForReceiverEvent(STRAY_BYTE_PORT, "reply PLAIN_ACK"));
  EXPECT_FALSE(Acknowledged(channel));
  // The failed check consumes nothing: FRAME_SIZE + 1 bytes stay waiting.
  EXPECT_EQ(channel.BytesWaiting(), FRAME_SIZE + 1);
  EXPECT_TRUE(WaitForReceiverEvent(STRAY_BYTE_PORT, "frame CMD_STOP"));
}

}  // namespace morvane
