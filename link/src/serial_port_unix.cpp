// SPDX-License-Identifier: GPL-3.0-or-later
// SerialPort over POSIX termios: the only code that calls the OS for the port.

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "link/port_list.h"
#include "link/serial_port.h"
#include "termios_line.h"

namespace morvane {

namespace {

// Owns one file descriptor and closes it exactly once.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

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

// Why an open failed, from the errno of the failing step, in the user's terms.
std::string OpenFailure(int err, const std::string& device) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "Permission denied: add your user to the dialout group";
    case EBUSY:
    case EWOULDBLOCK: {
      const PortAccess access = ProbePort(device);
      if (access.holderPid <= 0) return "busy: in use by another program";
      return "busy: in use by " + access.holderName + " pid " + std::to_string(access.holderPid);
    }
    case ENOTTY:
      return "not a serial port";
    default:
      return std::strerror(err);
  }
}

// A receiver stopped in the middle of a block still sends the rest of it, up
// to 4096 bytes (355 ms at 115200 baud), and a USB adapter hands over what it
// holds only every few milliseconds: input is discarded until the line has
// been quiet for 100 ms, for at most a second.
void DiscardUntilQuiet(int fd) {
  constexpr int QUIET_MS = 100;
  const auto limit = Clock::now() + std::chrono::milliseconds(1000);
  std::array<std::uint8_t, 4096> sink{};
  while (Clock::now() < limit) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, QUIET_MS);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
    if (::read(fd, sink.data(), sink.size()) <= 0) return;
  }
}

}  // namespace

struct SerialPort::Impl {
  UniqueFd fd;
  termios saved{};
  bool hungUp = false;
  std::string lastError;
  // The tty layer holds at most 4095 unread bytes; this queue is what callers
  // see as "waiting", so two 4096-byte blocks fit as they do on the receiver side.
  std::array<std::uint8_t, QUEUE_SIZE> queue{};
  std::uint32_t queued = 0;

  // Moves what the device holds into the queue, up to its capacity.
  void TakeIn() {
    while (!hungUp && queued < QUEUE_SIZE) {
      const ssize_t n = ::read(fd.Get(), queue.data() + queued, QUEUE_SIZE - queued);
      if (n > 0) {
        queued += static_cast<std::uint32_t>(n);
        continue;
      }
      if (n < 0) {
        const int err = errno;
        if (err == EINTR) continue;
        if (IsGoneErrno(err)) hungUp = true;
        return;
      }
      // With VMIN = VTIME = 0 a read returns 0 both for "nothing yet" and after a hang-up.
      if (PeerGone(fd.Get())) hungUp = true;
      return;
    }
  }

  void Release() {
    if (!fd.Valid()) return;
    // What a write left queued when its time ran out is dropped: sent after
    // this it would go at the restored settings, and close() would wait for it.
    // Only a device that reports a queue is flushed: on a pseudo-terminal the
    // flush would take back bytes the other side has not read yet.
    int unsent = 0;
    if (::ioctl(fd.Get(), TIOCOUTQ, &unsent) == 0 && unsent > 0) ::tcflush(fd.Get(), TCOFLUSH);
    ::tcsetattr(fd.Get(), TCSANOW, &saved);
    ::ioctl(fd.Get(), TIOCNXCL);
    ::flock(fd.Get(), LOCK_UN);
    fd.Reset();
    hungUp = false;
    queued = 0;
  }
};

SerialPort::SerialPort() : impl(std::make_unique<Impl>()) {}

SerialPort::~SerialPort() { Close(); }

std::string SerialPort::DeviceName(std::int64_t port) { return ComPortDevice(port); }

bool SerialPort::Open(std::int64_t port, std::uint32_t baud) { return OpenDevice(DeviceName(port), baud); }

bool SerialPort::OpenDevice(const std::string& device, std::uint32_t baud) {
  Close();
  impl->lastError.clear();
  auto fail = [&](int err) {
    impl->lastError = OpenFailure(err, device);
    return false;
  };

  // With no device the name is "", which open() rejects like a missing device.
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return fail(errno);
  // TIOCEXCL does not stop root; the lock stops every other opener that locks.
  // Closing the descriptor releases the lock on every failure below.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return fail(errno);
  // Root also gets past another program's TIOCEXCL: a flag already set means
  // the device is held, and it is not ours to clear.
  int heldExclusive = 0;
  if (::ioctl(fd.Get(), TIOCGEXCL, &heldExclusive) == 0 && heldExclusive != 0) return fail(EBUSY);
  if (::ioctl(fd.Get(), TIOCEXCL) != 0) return fail(errno);

  termios saved{};
  if (::tcgetattr(fd.Get(), &saved) != 0) {
    const int err = errno;
    ::ioctl(fd.Get(), TIOCNXCL);
    return fail(err);
  }
  termios line = saved;
  SetRawLine(line);
  SetDataBits8(line);
  termios check{};
  if (!SetSpeed(line, baud) || ::tcsetattr(fd.Get(), TCSANOW, &line) != 0 ||
      ::tcgetattr(fd.Get(), &check) != 0 || !HasLineSettings(check, line)) {
    // tcsetattr succeeds when any part was taken; put everything back.
    ::tcsetattr(fd.Get(), TCSANOW, &saved);
    ::ioctl(fd.Get(), TIOCNXCL);
    impl->lastError = "the device does not take the line settings";
    return false;
  }
  // Bytes that came in while no one had the port open (the rest of an
  // interrupted block, line noise) are never the reply to what we send next.
  ::tcflush(fd.Get(), TCIFLUSH);
  DiscardUntilQuiet(fd.Get());

  impl->fd = std::move(fd);
  impl->saved = saved;
  impl->hungUp = false;
  impl->queued = 0;
  impl->lastError.clear();
  return true;
}

void SerialPort::Close() { impl->Release(); }

bool SerialPort::IsOpen() const { return impl->fd.Valid(); }

std::string SerialPort::LastError() const { return impl->lastError; }

std::uint32_t SerialPort::BytesWaiting() {
  if (!IsOpen()) return 0;
  impl->TakeIn();
  return impl->queued;
}

std::uint32_t SerialPort::Write(const void* buffer, std::uint32_t length) {
  if (!IsOpen() || impl->hungUp || buffer == nullptr || length == 0) return 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(WRITE_TIMEOUT_MS);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(impl->fd.Get(), bytes + written, length - written);
    if (n > 0) {
      written += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n == 0) break;  // a device that takes nothing without saying why: never spin on it
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EAGAIN && err != EWOULDBLOCK) {
      if (IsGoneErrno(err)) impl->hungUp = true;
      break;
    }
    // The device takes no more for now: wait for room until the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{impl->fd.Get(), POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      impl->hungUp = true;
      break;
    }
  }
  if (written > 0 && !impl->hungUp) WaitUntilSent(impl->fd.Get(), deadline);
  return written;
}

std::uint32_t SerialPort::Read(void* buffer, std::uint32_t length) {
  if (!IsOpen() || buffer == nullptr) return 0;
  impl->TakeIn();
  // Only bytes already received are taken, so a read never waits.
  const std::uint32_t n = std::min(length, impl->queued);
  if (n == 0) return 0;
  std::memcpy(buffer, impl->queue.data(), n);
  std::memmove(impl->queue.data(), impl->queue.data() + n, impl->queued - n);
  impl->queued -= n;
  return n;
}

bool SerialPort::SetBinaryMode(std::uint32_t on) {
  if (!IsOpen() || impl->hungUp || (on & 1U) == 0) return false;
  termios line{};
  if (::tcgetattr(impl->fd.Get(), &line) != 0) {
    if (IsGoneErrno(errno)) impl->hungUp = true;
    return false;
  }
  SetRawLine(line);
  SetDataBits8(line);
  termios check{};
  return ::tcsetattr(impl->fd.Get(), TCSANOW, &line) == 0 &&
         ::tcgetattr(impl->fd.Get(), &check) == 0 && HasLineSettings(check, line);
}

bool SerialPort::WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) {
  if (!IsOpen()) return false;
  count = std::min(count, QUEUE_SIZE);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    impl->TakeIn();
    if (impl->queued >= count) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // A hung-up descriptor polls readable for ever; poll() skips a negative fd,
    // so the wait then sleeps out its time instead of spinning.
    pollfd p{impl->hungUp ? -1 : impl->fd.Get(), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
}

}  // namespace morvane
