// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line a read or an upgrade talks over: a receiver's serial port in the
// program. A program that brings a line of its own (the read fuzzer's
// receiver in virtual time) sets a factory for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "operations/byte_link.h"
#include "service/port_target.h"

namespace morvane {

class TransferLine : public ByteLink {
 public:
  // Opened for an exchange: at the line's speed, binary mode on, stale input
  // discarded. False when it would not open.
  virtual bool OpenForExchange(const std::string& device) = 0;
  // Why it would not open, as the program says it for `target`.
  virtual std::string OpenFailureText(const PortTarget& target) const = 0;
  // Whether it would not open because there was no such device.
  virtual bool DeviceWasMissing() const = 0;
  // Until at least `count` bytes are waiting (true) or `timeoutMs` is over.
  virtual bool WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) = 0;
};

// A TransferLine over a ReceiverChannel the caller owns: a dialog's port.
class ChannelLine : public TransferLine {
 public:
  explicit ChannelLine(ReceiverChannel& c) : channel(c) {}
  bool OpenForExchange(const std::string& device) override;
  std::string OpenFailureText(const PortTarget& target) const override;
  bool DeviceWasMissing() const override;
  bool WaitForBytes(std::uint32_t count, std::uint32_t timeoutMs) override;
  std::uint32_t BytesWaiting() override { return channel.BytesWaiting(); }
  std::uint32_t Read(void* buffer, std::uint32_t length) override { return channel.Read(buffer, length); }
  std::uint32_t Write(const void* buffer, std::uint32_t length) override { return channel.Write(buffer, length); }
  std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                            std::uint8_t param2) override {
    return channel.SendCommand(code, kind, param1, param2);
  }

 private:
  ReceiverChannel& channel;
};

// A new line: a receiver's serial port unless a factory was set.
std::unique_ptr<TransferLine> MakeTransferLine();
// Puts `factory` in the serial port's place; an empty one puts the port back.
// Set before any transfer starts.
void SetTransferLineFactory(std::function<std::unique_ptr<TransferLine>()> factory);

}  // namespace morvane
