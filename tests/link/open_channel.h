// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receiver's channel open on COM1, bound to a pseudo-terminal whose other
// end the test plays the receiver on.

#include <gtest/gtest.h>

#include "link/receiver_channel.h"
#include "pty_pair.h"

namespace morvane {

class Channel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.BindPort(1));
    ASSERT_TRUE(channel.Open(1, 115200));
    ASSERT_TRUE(channel.SetBinaryMode(1));
  }
  PtyPair pty;
  ReceiverChannel channel;
};

}  // namespace morvane
