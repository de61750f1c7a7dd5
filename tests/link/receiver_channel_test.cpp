// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/receiver_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "nothing_more_sent.h"
#include "open_channel.h"
#include "pty_pair.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Frames spelled out byte by byte, independent of the code under test.
Bytes Frame(std::uint8_t b8, std::uint8_t b9, std::uint8_t b10, std::uint8_t b11) {
  // The frame is twelve bytes: eight fixed header bytes, then byte 8, byte 9 and the two parameter
  // bytes 10 and 11.
  return {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o', b8, b9, b10, b11};
}
// Each case reads exactly 12 bytes, so a frame of the wrong length shifts every later frame and
// fails the following cases. The final check catches any trailing bytes.
TEST_F(Channel, SendCommandPutsCodeInByte9AndKindInByte8) {
  struct Case {
    std::uint8_t code, kind, param1, param2;
    Bytes wire;
  };
  // For variant acknowledgements the code is the index plus one: index 0 gives 0x01 and index 15
  // gives 0x10. The last case uses the same byte 8 and parameters as the key frames below.
  const Case cases[] = {
      {CMD_CONNECT, 0x00, 0x00, 0x00, Frame(0x00, 0x10, 0x00, 0x00)},
      {CMD_READ, 0x00, 0x00, 0x00, Frame(0x00, 0x97, 0x00, 0x00)},
      {CMD_UPGRADE, 0x00, 0x00, 0x00, Frame(0x00, 0x99, 0x00, 0x00)},
      {CMD_READ_DONE, 0x00, 0x00, 0x00, Frame(0x00, 0x01, 0x00, 0x00)},
      {CMD_STOP, 0x00, 0x00, 0x00, Frame(0x00, 0x02, 0x00, 0x00)},
      // Block acknowledgements of variant index 0 and 15.
      {0x01, FRAME_KIND_VARIANT, 0x00, 0x00, Frame(0x10, 0x01, 0x00, 0x00)},
      {0x10, FRAME_KIND_VARIANT, 0x00, 0x00, Frame(0x10, 0x10, 0x00, 0x00)},
      {0x0A, 0x47, 0x41, 0x4E, Frame(0x47, 0x0A, 0x41, 0x4E)},
  };
  for (const Case& c : cases) {
    // SendCommand returns the number of bytes written, which is 12 for a whole frame.
    EXPECT_EQ(channel.SendCommand(c.code, c.kind, c.param1, c.param2), 12u);
    EXPECT_EQ(pty.ReadExactly(12, 2000ms), c.wire) << int{c.code};
  }
  ExpectNothingMoreSent(channel, pty);
}

TEST_F(Channel, KeyFrameWrittenAsItStandsCarriesTheKeyCode) {
  // The keys include 0x0A, 0x0D, 0x11 and 0x13, the line-feed, carriage-return and XON/XOFF codes
  // that a cooked line would translate or swallow. They only arrive intact on a raw line.
  for (std::uint8_t key : {std::uint8_t{0x00}, std::uint8_t{0x0A}, std::uint8_t{0x0D},
                           std::uint8_t{0x11}, std::uint8_t{0x13}, std::uint8_t{0x1F}}) {
    const FrameBytes frame = MakeKeyFrame(key).Bytes();
    EXPECT_EQ(channel.Write(frame.data(), 12), 12u);
    EXPECT_EQ(pty.ReadExactly(12, 2000ms), Frame(0x47, key, 0x41, 0x4E)) << int{key};
  }
}

TEST(ChannelClosed, ClosedChannelSendsNothing) {
  ReceiverChannel channel;
  // A default-constructed channel has no port, so nothing can go out and the returned count is 0.
  EXPECT_EQ(channel.SendCommand(CMD_CONNECT, 0, 0, 0), 0u);
}

}  // namespace

}  // namespace morvane
