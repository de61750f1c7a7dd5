// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the PC's end of a line holds, seen without reading it: a test that
// plays or watches the receiver waits for bytes to arrive, never for time.

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace morvane {

// Bytes the device side of a line holds unread (a tty holds at most 4095;
// a writer's further bytes wait in the kernel until there is room).
inline std::size_t Queued(int deviceFd) {
  int n = 0;
  return ::ioctl(deviceFd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Waits until the device side holds at least `count` unread bytes.
inline bool WaitQueued(int deviceFd, std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (Queued(deviceFd) < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until the line brings a byte that nobody has read yet.
inline bool WaitReadable(int deviceFd, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  pollfd p{deviceFd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(bound.count())) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace morvane
