// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LeaveReplyUnread for the POSIX backends: another program opens the tty (no
// lock, no exclusive flag), sends the connect command and never reads.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/unique_fd.h"
#include "link/command_frame.h"

namespace morvane {

// The reply stays in the driver while the returned descriptor is held.
inline std::shared_ptr<void> LeaveReplyUnreadOnTty(const std::string& device) {
  auto holder = std::make_shared<UniqueFd>(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  EXPECT_TRUE(holder->Valid()) << device;
  if (!holder->Valid()) return holder;
  const int fd = holder->Get();
  // Raw, so that the tty neither echoes the reply back nor holds it for a line end.
  termios line{};
  EXPECT_EQ(::tcgetattr(fd, &line), 0);
  ::cfmakeraw(&line);
  line.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&line, B115200);
  ::cfsetospeed(&line, B115200);
  EXPECT_EQ(::tcsetattr(fd, TCSANOW, &line), 0);
  const FrameBytes connect = MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0).Bytes();
  EXPECT_EQ(::write(fd, connect.data(), connect.size()), static_cast<ssize_t>(connect.size()));
  int held = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (held < static_cast<int>(FRAME_SIZE) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 5);
    EXPECT_EQ(::ioctl(fd, FIONREAD, &held), 0);
  }
  EXPECT_EQ(held, static_cast<int>(FRAME_SIZE)) << device;
  return holder;
}

}  // namespace morvane
