// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one platform gives the SerialPort contract (serial_port_contract_test.cpp):
// devices with a receiver emulator on the far end. Each test program that runs
// the contract defines MakeSerialPortBackend for its own lines: pseudo-terminals
// on Linux, Wine's COM ports, the kernel drivers in the driver rig.

#include <memory>
#include <string>

namespace morvane {

class SerialPortBackend {
 public:
  virtual ~SerialPortBackend() = default;

  // A device whose receiver answers every command.
  virtual std::string Receiver() const = 0;
  // Another device with a receiver of variant SecondVariant(); "" where the
  // backend has one line only.
  virtual std::string SecondReceiver() const = 0;
  virtual int SecondVariant() const = 0;
  // A device whose receiver sends no faster than the line (115200 baud), so
  // that a block takes about a third of a second; "" where there is none.
  virtual std::string PacedReceiver() const = 0;
  // A device whose receiver answers nothing; "" where there is none.
  virtual std::string SilentReceiver() const = 0;
  // A device whose line never takes what is written: output on it stays
  // stopped, so a write there never ends; "" where there is none.
  virtual std::string StoppedLine() const = 0;
  // A name that no device has.
  virtual std::string AbsentDevice() const = 0;

  // Sends the connect command to `device` the way another program would and
  // returns once the reply sits unread in the driver. Whatever that opener
  // must keep open lives as long as the returned object.
  virtual std::shared_ptr<void> LeaveReplyUnread(const std::string& device) = 0;
  // Whether the receiver on `device` has reported an event line containing
  // `text` (waiting a few seconds for it); true where its log is out of reach.
  virtual bool ReceiverReported(const std::string& device, const std::string& text) = 0;
};

std::unique_ptr<SerialPortBackend> MakeSerialPortBackend();

}  // namespace morvane
