// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ByteLink in memory, for tests and fuzzers: Feed() puts bytes on the line
// towards the PC, Sent() holds everything the PC wrote, frames included.
//
//   MemoryLink link;
//   link.Feed(VariantFrame(0).Bytes());
//   exchange.Step(50);                  // takes the reply
//   link.Sent();                        // what went out

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "operations/byte_link.h"

namespace morvane {

class MemoryLink : public ByteLink {
 public:
  void Feed(std::span<const std::uint8_t> bytes);
  const std::vector<std::uint8_t>& Sent() const { return sent; }
  // Frames sent with SendCommand, in order (block writes are not frames).
  const std::vector<FrameBytes>& Commands() const { return commands; }

  std::uint32_t BytesWaiting() override;
  std::uint32_t Read(void* buffer, std::uint32_t length) override;
  std::uint32_t Write(const void* buffer, std::uint32_t length) override;
  std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                            std::uint8_t param2) override;

 private:
  // Bytes before `head` have been read; the front is dropped now and then.
  std::vector<std::uint8_t> incoming;
  std::size_t head = 0;
  std::vector<std::uint8_t> sent;
  std::vector<FrameBytes> commands;
};

}  // namespace morvane
