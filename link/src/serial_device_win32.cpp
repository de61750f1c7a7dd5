// SPDX-License-Identifier: GPL-3.0-or-later
// The serial device over the Win32 serial interface. Overlapped I/O, one
// transfer (record, event and bytes) per direction and one for the wait on
// arriving bytes.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "base/unique_handle.h"
#include "base/system_text.h"
#include "base/utf16.h"
#include "link/serial_port.h"
#include "link/port_release.h"
#include "serial_device.h"

namespace morvane {

namespace {

// The longest one wait on arriving bytes lasts before the queue is looked at
// again: the delay for a byte that raised no event.
constexpr DWORD ARRIVAL_WAIT_MS = 20;
// How long a cancelled transfer is given to end. A driver that lets a
// transfer outlive this (a console line under Wine whose writes never end)
// has failed the port; the wait never goes on without a bound.
constexpr DWORD CANCEL_WAIT_MS = 500;

// Why a call on the port failed. Windows says "access denied" for a port
// another program holds: exclusive access is the only kind a COM port has.
PortAccess Failure(DWORD error, PortState otherwise) {
  PortAccess why;
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      why.state = PortState::IN_USE;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      why.state = PortState::NO_DEVICE;
      break;
    default:
      why.state = otherwise;
      break;
  }
  why.systemCode = static_cast<std::int64_t>(error);
  why.systemText = SystemErrorText(error);
  return why;
}

}  // namespace

// One overlapped transfer: its record, its event and the bytes it moves. The
// system may use all three until the transfer ends, so they live on the heap
// apart from the caller's buffer, and one that never ended is kept alive (see
// State::Release) rather than freed under the driver.
struct Transfer {
  OVERLAPPED overlapped{};
  UniqueHandle event;
  std::vector<std::uint8_t> bytes;
  bool stuck = false;  // cancelled and still not ended: the port has failed

  bool Ready() const { return event.Valid() && !stuck; }
  // A fresh record on the event, the system resets it when the transfer starts.
  OVERLAPPED* Start() {
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.Get();
    return &overlapped;
  }
};

std::unique_ptr<Transfer> MakeTransfer() {
  auto transfer = std::make_unique<Transfer>();
  // Manual reset: the system resets the event when a transfer on its record starts.
  transfer->event.Reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  return transfer;
}

struct SerialDevice::State {
  std::unique_ptr<Transfer> reading;
  std::unique_ptr<Transfer> writing;
  std::unique_ptr<Transfer> arriving;
  UniqueHandle portHandle;
  bool opened = false;

  // Waits up to `timeoutMs` for a transfer that went pending and returns the
  // bytes it moved. One that runs out is cancelled and given CANCEL_WAIT_MS
  // to end; one that does not end even then is stuck: 0 bytes, and the port
  // takes no more transfers in that direction until it is closed.
  DWORD FinishPending(Transfer& transfer, DWORD timeoutMs) {
    DWORD moved = 0;
    if (::WaitForSingleObject(transfer.event.Get(), timeoutMs) != WAIT_OBJECT_0) {
      ::CancelIoEx(portHandle.Get(), &transfer.overlapped);
      if (::WaitForSingleObject(transfer.event.Get(), CANCEL_WAIT_MS) != WAIT_OBJECT_0) {
        transfer.stuck = true;
        return 0;
      }
      ::GetOverlappedResult(portHandle.Get(), &transfer.overlapped, &moved, FALSE);
      return moved;
    }
    if (!::GetOverlappedResult(portHandle.Get(), &transfer.overlapped, &moved, FALSE)) return 0;
    return moved;
  }

  // Bytes the driver holds; also clears the device's error flags, unread.
  DWORD InputQueued() {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(portHandle.Get(), &errors, &status)) return 0;
    return status.cbInQue;
  }

  // A stuck transfer ends with its handle, as the system cancels what is
  // left on it; one that outlives even that keeps its record and bytes for
  // good, a few bytes lost once rather than memory the driver still writes.
  static void Retire(std::unique_ptr<Transfer>& transfer) {
    if (transfer && transfer->stuck && ::WaitForSingleObject(transfer->event.Get(), CANCEL_WAIT_MS) != WAIT_OBJECT_0) {
      static_cast<void>(transfer.release());
    }
    transfer.reset();
  }

  void Release() {
    // Handles exist only while open (a failed Open releases its own), and each
    // owner forgets its handle on closing it: a second Close closes nothing.
    portHandle.Reset();
    Retire(reading);
    Retire(writing);
    Retire(arriving);
    opened = false;
  }
};

SerialDevice::SerialDevice() : state(std::make_unique<State>()) {}

SerialDevice::~SerialDevice() { Close(); }

bool SerialDevice::Open(const std::string& device, std::uint32_t baud, PortAccess& error) {
  State& d = *state;
  Close();

  // Share mode 0: exclusive. A plain "COMn" goes through the device
  // namespace, the only way CreateFile finds COM10 and above; "" stays "" and
  // fails like a missing device.
  const std::string path =
      device.empty() || device.find('\\') != std::string::npos ? device : "\\\\.\\" + device;
  d.portHandle.Reset(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
  if (!d.portHandle.Valid()) {
    error = Failure(::GetLastError(), PortState::OTHER);
    d.portHandle.Reset();
    return false;
  }

  // MAXDWORD as the interval with zero totals is the one combination that
  // makes ReadFile return at once with whatever has arrived. Result ignored.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = SerialPort::WRITE_TIMEOUT_MS;
  ::SetCommTimeouts(d.portHandle.Get(), &timeouts);

  d.reading = MakeTransfer();
  d.writing = MakeTransfer();
  d.arriving = MakeTransfer();

  // Only WaitForInput waits on this event. Result ignored: without it that
  // wait sleeps in short steps instead.
  ::SetCommMask(d.portHandle.Get(), EV_RXCHAR);

  // Speed and data bits, and no in-band flow control: a line that takes
  // 0x11 and 0x13 for XON and XOFF, drops NULs or replaces bad bytes would
  // corrupt the binary frames, and one left that way by another program
  // silences the receiver. Parity, stop bits, hardware flow control and
  // fBinary stay as the device reported them. Result ignored: SetCommState decides.
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  ::GetCommState(d.portHandle.Get(), &dcb);
  dcb.BaudRate = baud;
  dcb.ByteSize = 8;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fAbortOnError = FALSE;

  const bool set = ::SetCommState(d.portHandle.Get(), &dcb) &&
                   ::SetupComm(d.portHandle.Get(), SerialPort::QUEUE_SIZE, SerialPort::QUEUE_SIZE);
  if (!set) error = Failure(::GetLastError(), PortState::REFUSED);
  if (set && d.reading->Ready() && d.writing->Ready() && d.arriving->Ready()) {
    // What arrived before this open (a reply to another program, the rest of
    // a cancelled transfer) is not an answer to anything we send; errors a
    // previous user left would stop the first transfer.
    ::PurgeComm(d.portHandle.Get(), PURGE_RXCLEAR | PURGE_RXABORT);
    d.InputQueued();
    d.opened = true;
    return true;
  }
  if (set) error = Failure(ERROR_NOT_ENOUGH_MEMORY, PortState::OTHER);
  d.Release();
  return false;
}

void SerialDevice::Close() { state->Release(); }

bool SerialDevice::IsOpen() const { return state->opened; }

std::uint32_t SerialDevice::ReadHeld(std::uint8_t* buffer, std::uint32_t length) {
  State& d = *state;
  if (!d.opened || !d.reading->Ready()) return 0;
  const DWORD queued = d.InputQueued();
  if (queued == 0 || length == 0) return 0;
  const DWORD wanted = std::min<DWORD>(queued, length);
  Transfer& t = *d.reading;
  t.bytes.resize(wanted);
  DWORD read = 0;
  if (!::ReadFile(d.portHandle.Get(), t.bytes.data(), wanted, &read, t.Start())) {
    read = ::GetLastError() == ERROR_IO_PENDING ? d.FinishPending(t, SerialPort::READ_TIMEOUT_MS) : 0;
  }
  read = std::min(read, wanted);
  if (read > 0) std::memcpy(buffer, t.bytes.data(), read);
  return read;
}

std::uint32_t SerialDevice::Write(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t timeoutMs) {
  State& d = *state;
  // A write that never ended holds the port: nothing more goes out on it.
  if (!d.opened || !d.writing->Ready()) return 0;
  Transfer& t = *d.writing;
  t.bytes.assign(buffer, buffer + length);
  DWORD written = 0;
  if (::WriteFile(d.portHandle.Get(), t.bytes.data(), length, &written, t.Start())) return written;
  // ERROR_IO_PENDING is how an overlapped write says "started, not finished".
  if (::GetLastError() != ERROR_IO_PENDING) return 0;
  return d.FinishPending(t, timeoutMs);
}

bool SerialDevice::SetBinaryMode(std::uint32_t on) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  if (!::GetCommState(state->portHandle.Get(), &dcb)) return false;
  // Only bit 0 counts: 2 turns the flag off.
  dcb.fBinary = on & 1U;
  return ::SetCommState(state->portHandle.Get(), &dcb) != 0;
}

// Returns when a byte arrives (EV_RXCHAR) or after the timeout, at most
// ARRIVAL_WAIT_MS, whichever is first. The event wakes a waiter the moment a
// reply starts, where a sleep would add up to a timer tick (15.6 ms) per
// block; the bound covers a byte that came after the caller's last look,
// which raises no event, and a driver that cannot wait on events is slept on
// instead of spun on.
void SerialDevice::WaitForInput(std::uint32_t timeoutMs) {
  State& d = *state;
  const DWORD wait = std::min<DWORD>(timeoutMs, ARRIVAL_WAIT_MS);
  if (!d.opened || !d.arriving->Ready()) {
    ::Sleep(wait);
    return;
  }
  Transfer& t = *d.arriving;
  // The mask is written through the record's own storage, which outlives a
  // wait that did not end.
  t.bytes.resize(sizeof(DWORD));
  auto* events = reinterpret_cast<DWORD*>(t.bytes.data());
  *events = 0;
  if (::WaitCommEvent(d.portHandle.Get(), events, t.Start())) {
    // Answered at once: a byte came since the last wait, or (no EV_RXCHAR)
    // the mask was reset, which must not turn into a spin.
    if ((*events & EV_RXCHAR) == 0) ::Sleep(wait);
    return;
  }
  if (::GetLastError() == ERROR_IO_PENDING) {
    d.FinishPending(t, wait);
    return;
  }
  ::Sleep(wait);
}

// Windows releases a port, and all it set, with the handle when the process ends.
void ReleaseOpenPortsNow() {}
void ReleasePortsOnStopSignals() {}

}  // namespace morvane
