// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Nothing more was sent" without guessing how long to listen: a marker byte
// the port writes now must be the very next byte the far end reads, so
// anything the code under test sent before it would show up in its place.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "link/serial_port.h"
#include "pty_pair.h"

namespace morvane {

inline void ExpectNothingMoreSent(SerialPort& port, PtyPair& pty) {
  constexpr std::uint8_t MARKER = 0x7E;
  ASSERT_EQ(port.Write(&MARKER, 1), 1u);
  EXPECT_EQ(pty.ReadExactly(1, std::chrono::seconds(5)), std::vector<std::uint8_t>{MARKER});
}

}  // namespace morvane
