// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` until `deadline`; false on time-out or hang-up.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  // Each pass recomputes the time left from one fixed deadline, so a poll that a signal interrupts
  // (EINTR) is retried without adding to the total wait.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, events, 0};
    // Once the deadline has passed, the remaining time is negative; clamping it to 0 makes poll
    // only check readiness and return at once instead of blocking.
    const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (r < 0 && errno == EINTR) continue;
    // A positive result counts only if a requested event is set. A revents holding only POLLHUP or
    // POLLERR gives false, and so does a poll error or a time-out (r == 0).
    return r > 0 && (p.revents & events) != 0;
  }
}

}  // namespace

// If openpty fails, both descriptors stay -1. IsOpen then reports false and every other method
// returns at its first check.
PtyPair::PtyPair() {
  int controller = -1;
  int device = -1;
  std::array<char, 256> name{};
  if (::openpty(&controller, &device, name.data(), nullptr, nullptr) != 0) return;
  // The controlling side has a raw line of its own. Termios calls on it reach
  // the device side instead, which keeps the cooked defaults of a fresh tty.
  ::fcntl(controller, F_SETFL, ::fcntl(controller, F_GETFL) | O_NONBLOCK);
  ::fcntl(controller, F_SETFD, FD_CLOEXEC);
  ::fcntl(device, F_SETFD, FD_CLOEXEC);
  // The members are set only after openpty has succeeded, so a failed constructor leaves no
  // half-set pair behind.
  controller_ = controller;
  device_ = device;
  path_ = name.data();
}

// A variable is unset only while it still names this pair's path. A variable rebound since then,
// for example by another PtyPair bound to the same port, is left alone.
PtyPair::~PtyPair() {
  for (const auto& variable : bound_) {
    const char* value = std::getenv(variable.c_str());
    if (value != nullptr && path_ == value) ::unsetenv(variable.c_str());
  }
  // HangUp closes the controlling side first, then the device side is closed.
  HangUp();
  if (device_ >= 0) ::close(device_);
}

// For port 1 this sets MORVANE_COM1, and for -3 it sets MORVANE_COM-3. An existing value is
// overwritten. Binding the same port twice records the name twice, which the destructor's getenv
// check makes harmless.
bool PtyPair::BindPort(std::int64_t port) {
  if (!IsOpen()) return false;
  const std::string variable = "MORVANE_COM" + std::to_string(port);
  if (::setenv(variable.c_str(), path_.c_str(), 1) != 0) return false;
  bound_.push_back(variable);
  return true;
}

// The 5 s deadline is fixed before the first write, so it bounds the whole transfer, not each
// piece. A write that returns 0 falls through to the failure branch.
bool PtyPair::WriteAll(const std::vector<std::uint8_t>& bytes) {
  if (!IsOpen()) return false;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(controller_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // The controlling side is non-blocking, so EAGAIN means the pty buffer is full; this waits
      // for room until the shared deadline.
      if (!WaitFor(controller_, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The buffer is sized to n up front and shrunk to the byte count actually read. With n == 0 the
// loop never runs and an empty vector comes back. EOF or any error other than EINTR/EAGAIN ends
// the read with what arrived.
std::vector<std::uint8_t> PtyPair::ReadExactly(std::size_t n, std::chrono::milliseconds timeout) {
  std::vector<std::uint8_t> out;
  if (!IsOpen()) return out;
  const auto deadline = Clock::now() + timeout;
  out.resize(n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(controller_, out.data() + got, n - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else if (r < 0 && errno == EAGAIN) {
      if (!WaitFor(controller_, POLLIN, deadline)) break;
    } else {
      break;
    }
  }
  out.resize(got);
  return out;
}

// Only the first byte is waited for. After that the non-blocking reads run until EAGAIN, EOF or an
// error, so bytes that arrive later are left for the next call.
std::vector<std::uint8_t> PtyPair::ReadAvailable(std::chrono::milliseconds timeout) {
  std::vector<std::uint8_t> out;
  if (!IsOpen() || !WaitFor(controller_, POLLIN, Clock::now() + timeout)) return out;
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    const ssize_t r = ::read(controller_, chunk.data(), chunk.size());
    if (r > 0) {
      out.insert(out.end(), chunk.begin(), chunk.begin() + r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return out;
}

// Setting -1 makes HangUp idempotent, turns IsOpen false and stops the destructor from closing the
// same descriptor again.
void PtyPair::HangUp() {
  if (controller_ >= 0) ::close(controller_);
  controller_ = -1;
}

}  // namespace morvane
