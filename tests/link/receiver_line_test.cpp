// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/receiver_line.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "link/receiver_channel.h"
#include "pty_pair.h"

namespace morvane {

namespace {

// Every flag tested here is one that a fresh tty's cooked defaults set or leave wrong. The
// function returns false as well when tcgetattr fails.
bool IsRawEightBitAtTheLineSpeed(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  return (t.c_iflag & (ICRNL | IXON | IXOFF)) == 0 && (t.c_oflag & OPOST) == 0 &&
         (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_cflag & CSIZE) == CS8 && cfgetospeed(&t) == B115200 &&
         cfgetispeed(&t) == B115200;
}

TEST(ReceiverLine, EitherUseOpensTheDeviceRawAt115200AndAFailedOpenLeavesThePortClosed) {
  for (const LineUse use : {LineUse::Exchange, LineUse::Keys}) {
    // A new pair on each pass gives each use a device that starts from the cooked defaults.
    PtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    ReceiverChannel channel;
    ASSERT_TRUE(OpenReceiverLine(channel, pty.DevicePath(), use));
    EXPECT_TRUE(IsRawEightBitAtTheLineSpeed(pty.DeviceFd()));
    EXPECT_EQ(channel.Write("k", 1), 1u);
    EXPECT_EQ(pty.ReadExactly(1, std::chrono::seconds(2)), std::vector<std::uint8_t>{'k'});

    // The port held until then is released even though the new one fails.
    EXPECT_FALSE(OpenReceiverLine(channel, "/dev/no-such-device", use));
    // The failed open also closed the port held before it, so IsOpen is false and Write sends 0
    // bytes.
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(channel.Write("k", 1), 0u);
  }
}

}  // namespace

}  // namespace morvane
