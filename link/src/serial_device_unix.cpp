// SPDX-License-Identifier: GPL-3.0-or-later
// The serial device over POSIX termios.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "base/unique_fd.h"
#include "link/port_list.h"
#include "link/port_release.h"
#include "port_holders.h"
#include "serial_device.h"
#include "termios_line_unix.h"

namespace morvane {

namespace {

// Whether a descriptor that just returned 0 or an error has lost its device.
bool PeerGone(int fd) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool IsGoneErrno(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

using Clock = std::chrono::steady_clock;

// write() returns once the bytes are in the driver's buffer. Waits, up to the
// deadline, until the device has sent them, so a Close right after never
// restores the old line settings under the rest of a block. A pseudo-terminal
// keeps no output queue: there the bytes have left when write() took them.
void WaitUntilSent(int fd, Clock::time_point deadline) {
  for (;;) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    // About as long as the queue takes at 115200 baud (11.5 bytes a millisecond);
    // a slower line is only looked at more often.
    const auto pause = std::clamp(std::chrono::milliseconds(queued / 11), std::chrono::milliseconds(1),
                                  std::min(left, std::chrono::milliseconds(50)));
    std::this_thread::sleep_for(pause);
  }
}

// Why an open failed, from the errno of the failing step.
PortAccess OpenFailure(int err, const std::string& device) {
  PortAccess why;
  switch (err) {
    case EACCES:
    case EPERM:
      why.state = PortState::NO_PERMISSION;
      break;
    case EBUSY:
    case EWOULDBLOCK:
      // Who holds it, as `ports` and the panel's tooltips find it.
      why = ProbePort(device);
      if (why.state != PortState::IN_USE) why = PortAccess{PortState::IN_USE, "", 0};
      break;
    case ENOTTY:
    case EISDIR:
      why.state = PortState::NOT_SERIAL;
      break;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      why.state = PortState::NO_DEVICE;
      break;
    default:
      why.state = PortState::OTHER;
      break;
  }
  why.systemCode = err;
  why.systemText = std::strerror(err);
  if (why.state == PortState::NO_PERMISSION) AddDeviceOwnership(why, device);
  return why;
}

// The ports open in this process, for a signal handler to put back. A slot
// holds its fd + 1; 0 when free, -1 while its settings are being filled in.
constexpr int RELEASE_SLOTS = 64;
std::atomic<int> g_openFds[RELEASE_SLOTS] = {};
termios g_savedLines[RELEASE_SLOTS] = {};
static_assert(std::atomic<int>::is_always_lock_free, "the slots are read in a signal handler");

void RegisterOpenPort(int fd, const termios& saved) {
  for (int i = 0; i < RELEASE_SLOTS; ++i) {
    int free = 0;
    if (!g_openFds[i].compare_exchange_strong(free, -1)) continue;
    g_savedLines[i] = saved;
    g_openFds[i].store(fd + 1);
    return;
  }
}

void UnregisterOpenPort(int fd) {
  for (std::atomic<int>& slot : g_openFds) {
    int mine = fd + 1;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

extern "C" void OnStopSignalReleasePorts(int signalNumber) {
  ReleaseOpenPortsNow();
  std::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

void ReleaseOpenPortsNow() {
  for (int i = 0; i < RELEASE_SLOTS; ++i) {
    const int fd = g_openFds[i].load() - 1;
    if (fd < 0) continue;
    ::tcsetattr(fd, TCSANOW, &g_savedLines[i]);
    ::ioctl(fd, TIOCNXCL);
  }
}

void ReleasePortsOnStopSignals() {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signalNumber, OnStopSignalReleasePorts);
}

struct SerialDevice::State {
  UniqueFd fd;
  termios saved{};
  bool hungUp = false;
};

SerialDevice::SerialDevice() : state(std::make_unique<State>()) {}

SerialDevice::~SerialDevice() { Close(); }

bool SerialDevice::Open(const std::string& device, std::uint32_t baud, PortAccess& error) {
  Close();
  UniqueFd fd;
  auto fail = [&](int err) {
    // Closed first: the reason looks for who holds the device, which must not be this descriptor.
    fd.Reset();
    error = OpenFailure(err, device);
    return false;
  };

  // The kernel's messages, and a login, share a console with anything sent on
  // it: it is not opened at all, so its modem lines stay as they are.
  if (IsSystemConsole(device, SystemRoots{})) {
    error = PortAccess{PortState::CONSOLE, "", 0};
    return false;
  }
  // With no device the name is "", which open() rejects like a missing device.
  fd.Reset(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return fail(errno);
  // TIOCEXCL does not stop root; the lock stops every other opener that locks.
  // Closing the descriptor releases the lock on every failure below.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return fail(errno);
  // Root also gets past another program's TIOCEXCL: a flag already set means
  // the device is held, and it is not ours to clear.
  int heldExclusive = 0;
  if (::ioctl(fd.Get(), TIOCGEXCL, &heldExclusive) == 0 && heldExclusive != 0) return fail(EBUSY);
  if (::ioctl(fd.Get(), TIOCEXCL) != 0) return fail(errno);
  // A program that opened the device without either (cat, a terminal, a
  // modem tool) still reads from it and would take the receiver's answers.
  // Looked for only now: from here on no one else opens it without root.
  if (PortAccess holder = FindHolder(device, SystemRoots{}); holder.state != PortState::FREE) {
    ::ioctl(fd.Get(), TIOCNXCL);
    fd.Reset();
    error = std::move(holder);
    return false;
  }

  termios saved{};
  if (::tcgetattr(fd.Get(), &saved) != 0) {
    const int err = errno;
    ::ioctl(fd.Get(), TIOCNXCL);
    return fail(err);
  }
  termios line = saved;
  SetRawLine(line);
  SetDataBits8(line);
  // A rate termios has no constant for, or a driver that took only part of
  // the settings (tcsetattr then succeeds), gives no system reason.
  termios check{};
  int err = 0;
  bool taken = SetSpeed(line, baud);
  if (taken && ::tcsetattr(fd.Get(), TCSANOW, &line) != 0) {
    err = errno;
    taken = false;
  }
  if (taken && ::tcgetattr(fd.Get(), &check) != 0) {
    err = errno;
    taken = false;
  }
  if (!taken || !HasLineSettings(check, line)) {
    ::tcsetattr(fd.Get(), TCSANOW, &saved);
    ::ioctl(fd.Get(), TIOCNXCL);
    error = PortAccess{PortState::REFUSED, "", 0};
    if (err != 0) {
      error.systemCode = err;
      error.systemText = std::strerror(err);
    }
    return false;
  }
  // Bytes that came in while no one had the port open (the rest of an
  // interrupted block, line noise) are never the reply to what we send next.
  ::tcflush(fd.Get(), TCIFLUSH);

  RegisterOpenPort(fd.Get(), saved);
  state->fd = std::move(fd);
  state->saved = saved;
  state->hungUp = false;
  return true;
}

void SerialDevice::Close() {
  const int fd = state->fd.Get();
  if (fd < 0) return;
  // What a write left queued when its time ran out is dropped: sent after
  // this it would go at the restored settings, and close() would wait for it.
  // Only a device that reports a queue is flushed: on a pseudo-terminal the
  // flush would take back bytes the other side has not read yet.
  int unsent = 0;
  if (::ioctl(fd, TIOCOUTQ, &unsent) == 0 && unsent > 0) ::tcflush(fd, TCOFLUSH);
  ::tcsetattr(fd, TCSANOW, &state->saved);
  ::ioctl(fd, TIOCNXCL);
  UnregisterOpenPort(fd);
  ::flock(fd, LOCK_UN);
  state->fd.Reset();
  state->hungUp = false;
}

bool SerialDevice::IsOpen() const { return state->fd.Valid(); }

std::uint32_t SerialDevice::ReadHeld(std::uint8_t* buffer, std::uint32_t length) {
  while (!state->hungUp && length > 0) {
    const ssize_t n = ::read(state->fd.Get(), buffer, length);
    if (n > 0) return static_cast<std::uint32_t>(n);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      if (IsGoneErrno(err)) state->hungUp = true;
      return 0;
    }
    // With VMIN = VTIME = 0 a read returns 0 both for "nothing yet" and after a hang-up.
    if (PeerGone(state->fd.Get())) state->hungUp = true;
    return 0;
  }
  return 0;
}

std::uint32_t SerialDevice::Write(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t timeoutMs) {
  if (state->hungUp) return 0;
  const int fd = state->fd.Get();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint32_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(fd, bytes + written, length - written);
    if (n > 0) {
      written += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n == 0) break;  // a device that takes nothing without saying why: never spin on it
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EAGAIN && err != EWOULDBLOCK) {
      if (IsGoneErrno(err)) state->hungUp = true;
      break;
    }
    // The device takes no more for now: wait for room until the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      state->hungUp = true;
      break;
    }
  }
  if (written > 0 && !state->hungUp) WaitUntilSent(fd, deadline);
  return written;
}

bool SerialDevice::SetBinaryMode(std::uint32_t on) {
  if (state->hungUp || (on & 1U) == 0) return false;
  const int fd = state->fd.Get();
  termios line{};
  if (::tcgetattr(fd, &line) != 0) {
    if (IsGoneErrno(errno)) state->hungUp = true;
    return false;
  }
  SetRawLine(line);
  SetDataBits8(line);
  termios check{};
  return ::tcsetattr(fd, TCSANOW, &line) == 0 && ::tcgetattr(fd, &check) == 0 && HasLineSettings(check, line);
}

void SerialDevice::WaitForInput(std::uint32_t timeoutMs) {
  // A hung-up descriptor polls readable for ever; poll() skips a negative fd,
  // so the wait then sleeps out its time instead of spinning.
  pollfd p{state->hungUp ? -1 : state->fd.Get(), POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(timeoutMs));
}

}  // namespace morvane
