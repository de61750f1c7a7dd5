// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/memory_link.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace morvane {

// Before appending, drops the already-read front once head reaches half the stored bytes, so
// incoming does not keep every byte ever fed; e.g. 10 stored with head 5 erases 5 and resets head
// to 0.
void MemoryLink::Feed(std::span<const std::uint8_t> bytes) {
  if (head > 0 && head >= incoming.size() / 2) {
    incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(head));
    head = 0;
  }
  incoming.insert(incoming.end(), bytes.begin(), bytes.end());
}

// Capped at the uint32 maximum so the size_t difference fits the interface's return type.
std::uint32_t MemoryLink::BytesWaiting() {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(incoming.size() - head, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t MemoryLink::Read(void* buffer, std::uint32_t length) {
  const std::uint32_t n = std::min(length, BytesWaiting());
  // Copies from head and advances it; read bytes are only erased by a later Feed.
  if (n == 0) return 0;
  std::copy_n(incoming.begin() + static_cast<std::ptrdiff_t>(head), n, static_cast<std::uint8_t*>(buffer));
  head += n;
  return n;
}

std::uint32_t MemoryLink::Write(const void* buffer, std::uint32_t length) {
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  sent.insert(sent.end(), in, in + length);
  return length;
}

std::uint32_t MemoryLink::SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                                      std::uint8_t param2) {
  // The frame is recorded in commands and also written, so Sent() holds frames and block bytes in
  // the order they went out.
  const FrameBytes frame = MakeFrame(code, kind, param1, param2).Bytes();
  commands.push_back(frame);
  return Write(frame.data(), static_cast<std::uint32_t>(frame.size()));
}

}  // namespace morvane
