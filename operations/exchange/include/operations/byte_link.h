// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four line operations an exchange needs, so the same steps run over a
// serial port, a test's memory queue or a fuzzer's bytes.
//
//   ChannelLink link(channel);          // a ReceiverChannel that is open
//   ReadExchange read(link);            // or UpgradeExchange
//   ... read.Step(ms) on each poll ...

#include <cstdint>

#include "link/receiver_channel.h"

namespace morvane {

class ByteLink {
 public:
  virtual ~ByteLink() = default;
  // Bytes that have arrived and not been read yet.
  virtual std::uint32_t BytesWaiting() = 0;
  // Takes at most `length` waiting bytes, never waits; returns how many.
  virtual std::uint32_t Read(void* buffer, std::uint32_t length) = 0;
  // Returns how many bytes went out.
  virtual std::uint32_t Write(const void* buffer, std::uint32_t length) = 0;
  // One 12-byte command frame; `code` goes to byte 9, `kind` to byte 8.
  virtual std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                                    std::uint8_t param2) = 0;
};

// A ByteLink over a ReceiverChannel the caller owns and opens.
class ChannelLink : public ByteLink {
 public:
  explicit ChannelLink(ReceiverChannel& c) : channel(c) {}
  std::uint32_t BytesWaiting() override { return channel.BytesWaiting(); }
  std::uint32_t Read(void* buffer, std::uint32_t length) override {
    return channel.Read(buffer, length);
  }
  std::uint32_t Write(const void* buffer, std::uint32_t length) override {
    return channel.Write(buffer, length);
  }
  std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                            std::uint8_t param2) override {
    return channel.SendCommand(code, kind, param1, param2);
  }

 private:
  ReceiverChannel& channel;
};

}  // namespace morvane
