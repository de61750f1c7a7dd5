// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one piece of SerialPort that differs per platform: the device itself.
// SerialPort keeps the queue, the bookkeeping and the waits' deadlines; this
// only opens, configures, moves bytes and waits, and is the only code that
// calls the OS for the port (serial_device_unix.cpp, serial_device_win32.cpp).

#include <cstdint>
#include <memory>
#include <string>

#include "link/port_error.h"

namespace morvane {

class SerialDevice {
 public:
  SerialDevice();
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Opens `device` exclusively, sets a raw 8-bit line at `baud` and discards
  // the input the driver holds (SerialPort then waits for the line to fall
  // quiet, the same on every platform). On failure nothing stays open and
  // `error` says why: the kind of fault and the system's code and text.
  bool Open(const std::string& device, std::uint32_t baud, PortAccess& error);
  // Puts back what Open changed where the platform allows it and releases the
  // device; bytes a write left queued are dropped. Closing twice closes nothing.
  void Close();
  bool IsOpen() const;

  // Takes at most `length` bytes the driver already holds; 0 when it holds
  // none or the device has gone. Never waits for more to arrive.
  std::uint32_t ReadHeld(std::uint8_t* buffer, std::uint32_t length);
  // Hands `length` bytes to the device and returns when they have left it or
  // `timeoutMs` have passed: the bytes the device took.
  std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t timeoutMs);
  // What SerialPort::SetBinaryMode does, on an open device.
  bool SetBinaryMode(std::uint32_t on);
  // Returns when input may have arrived, or after at most `timeoutMs`; never
  // spins, also on a device that has gone.
  void WaitForInput(std::uint32_t timeoutMs);

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace morvane
