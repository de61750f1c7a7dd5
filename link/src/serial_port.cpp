// SPDX-License-Identifier: GPL-3.0-or-later
// SerialPort on every platform: the port's own input queue and the waits'
// deadlines over the platform's SerialDevice.

#include "link/serial_port.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "link/port_list.h"
#include "link/quiet_drain.h"
#include "serial_device.h"

namespace morvane {

struct SerialPort::Impl {
  SerialDevice device;
  PortAccess lastError{PortState::FREE, "", 0};
  // A driver's own queue can be smaller than one 4096-byte block (the tty
  // layer and a pseudo-terminal under Wine hold at most 4095 bytes), which
  // would leave a reader waiting for a whole block for ever: this queue is
  // what callers see as "waiting", so two blocks fit as on the receiver side.
  std::array<std::uint8_t, QUEUE_SIZE> queue{};
  std::uint32_t queued = 0;

  // Input that arrived before the open, and the rest of a reply still on its
  // way, dropped at the device after its own purge.
  class HeldInput : public DrainSource {
   public:
    explicit HeldInput(SerialDevice& d) : device(d) {}
    std::uint32_t DropArrived() override {
      return device.ReadHeld(sink.data(), static_cast<std::uint32_t>(sink.size()));
    }
    void WaitForInput(std::uint32_t timeoutMs) override { device.WaitForInput(timeoutMs); }

   private:
    SerialDevice& device;
    std::array<std::uint8_t, 4096> sink{};
  };

  // Moves what the driver holds into the queue, up to its capacity.
  void TakeIn() {
    while (queued < QUEUE_SIZE) {
      const std::uint32_t n = device.ReadHeld(queue.data() + queued, QUEUE_SIZE - queued);
      if (n == 0) return;
      queued += n;
    }
  }
};

SerialPort::SerialPort() : impl(std::make_unique<Impl>()) {}

SerialPort::~SerialPort() { Close(); }

std::string SerialPort::DeviceName(std::int64_t port) { return ComPortDevice(port); }

bool SerialPort::Open(std::int64_t port, std::uint32_t baud) { return OpenDevice(DeviceName(port), baud); }

bool SerialPort::OpenDevice(const std::string& device, std::uint32_t baud) {
  // An open port is released first, even if the new one cannot be opened.
  Close();
  impl->lastError = PortAccess{PortState::FREE, "", 0};
  // No device behind a Com number: nothing to ask the system about.
  if (device.empty()) {
    impl->lastError = PortAccess{};
    return false;
  }
  if (!impl->device.Open(device, baud, impl->lastError)) return false;
  Impl::HeldInput held(impl->device);
  DrainUntilQuiet(held, OPEN_DRAIN);
  return true;
}

void SerialPort::Close() {
  impl->device.Close();
  impl->queued = 0;
}

bool SerialPort::IsOpen() const { return impl->device.IsOpen(); }

std::string SerialPort::LastError() const { return DescribeAccess(impl->lastError); }

const PortAccess& SerialPort::OpenError() const { return impl->lastError; }

std::uint32_t SerialPort::BytesWaiting() {
  if (!IsOpen()) return 0;
  impl->TakeIn();
  return impl->queued;
}

std::uint32_t SerialPort::Write(const void* buffer, std::uint32_t length) {
  if (!IsOpen() || buffer == nullptr || length == 0) return 0;
  return impl->device.Write(static_cast<const std::uint8_t*>(buffer), length, WRITE_TIMEOUT_MS);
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

bool SerialPort::SetBinaryMode(std::uint32_t on) { return IsOpen() && impl->device.SetBinaryMode(on); }

bool SerialPort::WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) {
  if (!IsOpen()) return false;
  count = std::min(count, QUEUE_SIZE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    impl->TakeIn();
    if (impl->queued >= count) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    impl->device.WaitForInput(static_cast<std::uint32_t>(left.count()));
  }
}

}  // namespace morvane
