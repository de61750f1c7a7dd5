// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One serial port, opened exclusively and set to a raw 8-bit line. One thread
// at a time uses a port (the dialogs' thread, or in morvane-cli the thread that
// serves that port); ports share nothing, so each may have its own thread. No
// call blocks for long (a write waits at most 5000 ms for the device, a read at
// most 2000 ms, and a read only ever takes bytes that have already arrived).

#include <cstdint>
#include <memory>
#include <string>

#include "link/port_error.h"

namespace morvane {

class SerialPort {
 public:
  static constexpr std::uint32_t WRITE_TIMEOUT_MS = 5000;
  static constexpr std::uint32_t READ_TIMEOUT_MS = 2000;
  static constexpr std::uint32_t QUEUE_SIZE = 10000;

  SerialPort();
  virtual ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Port n is COM n. The number is wide so that an index of INT32_MAX + 1
  // is a plain number that fails to open, not an overflow. An open port is
  // closed first, also when the new open fails. Fails when another program
  // holds the device or `baud` is not a standard rate; parity, stop bits and
  // hardware flow control stay as the device had them (XON/XOFF is off, as
  // on a raw line; over termios Close also puts back the raw-line settings
  // Open made). Bytes that arrived before the open are discarded.
  bool Open(std::int64_t port, std::uint32_t baud);
  // Open on a device given by its path, as Open does for the device of port n.
  bool OpenDevice(const std::string& device, std::uint32_t baud);
  void Close();
  bool IsOpen() const;
  // Why the last Open or OpenDevice failed, in the words of link/port_error.h
  // ("" after a success, and before any open).
  std::string LastError() const;
  // The same as a value: the kind of fault and the system's code and text
  // (state FREE after a success).
  const PortAccess& OpenError() const;

  // Bytes received and not yet read: the port's own queue of up to QUEUE_SIZE
  // bytes, topped up from the device on every call. After the device has gone
  // (hang-up, adapter unplugged) only bytes taken in before remain.
  std::uint32_t BytesWaiting();
  // Returns when the bytes have left the device (its output queue is empty)
  // or WRITE_TIMEOUT_MS have passed: the bytes the device took; 0 when closed
  // or gone. Bytes still queued at Close are dropped, never sent later.
  std::uint32_t Write(const void* buffer, std::uint32_t length);
  // Takes at most `length` of the waiting bytes and never waits; with nothing
  // waiting it returns 0 and leaves `buffer` as it was.
  std::uint32_t Read(void* buffer, std::uint32_t length);
  // The line is always binary: raw 8-bit, no byte translated either way. With
  // bit 0 set this puts those raw settings back (should another program have
  // changed them) and is true when the device took them. With bit 0 clear it
  // asks for a text mode: over termios, which offers none, false and nothing
  // changes; on Windows the binary flag is cleared and the driver, which only
  // transfers binary, decides (true when it took the settings).
  bool SetBinaryMode(std::uint32_t on);
  // Waits until at least `count` bytes (at most QUEUE_SIZE) are waiting or
  // `timeoutMs` has passed, without spinning; true when they are. A device
  // that has gone never delivers more: the wait then runs out its time.
  bool WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs);

  // The device that port n opens: $MORVANE_COM<n> when set and not empty,
  // else on Windows "COM<n>" and elsewhere the n-th port present
  // (link/port_list.h); "" when there is none.
  static std::string DeviceName(std::int64_t port);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace morvane
