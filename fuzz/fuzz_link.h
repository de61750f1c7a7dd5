// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A ByteLink that lives for the whole fuzzing session: Reset() empties it but
// keeps its buffers, and what the PC writes is shown to the target as it is
// written instead of being kept, so a run costs no fresh megabytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "operations/byte_link.h"

namespace morvane {

class FuzzLink : public ByteLink {
 public:
  // Sees every write that is not a command frame (the upgrade's blocks).
  std::function<void(std::span<const std::uint8_t>)> onWrite;
  // Sees the bytes of every read, as the exchange took them.
  std::function<void(std::span<const std::uint8_t>)> onRead;

  void Reset() {
    incoming.clear();
    head = 0;
    commands.clear();
    written = 0;
  }
  void Feed(std::span<const std::uint8_t> bytes) {
    if (head > 0 && head >= incoming.size() / 2) {
      incoming.erase(incoming.begin(), incoming.begin() + static_cast<std::ptrdiff_t>(head));
      head = 0;
    }
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
  }
  // Frames sent with SendCommand, in order.
  const std::vector<FrameBytes>& Commands() const { return commands; }
  // Every byte written, frames included.
  std::uint64_t Written() const { return written; }

  std::uint32_t BytesWaiting() override { return static_cast<std::uint32_t>(incoming.size() - head); }
  std::uint32_t Read(void* buffer, std::uint32_t length) override {
    const std::uint32_t n = std::min(length, BytesWaiting());
    const std::span<const std::uint8_t> taken(incoming.data() + head, n);
    std::copy(taken.begin(), taken.end(), static_cast<std::uint8_t*>(buffer));
    head += n;
    if (onRead) onRead(taken);
    return n;
  }
  std::uint32_t Write(const void* buffer, std::uint32_t length) override {
    written += length;
    if (onWrite) onWrite({static_cast<const std::uint8_t*>(buffer), length});
    return length;
  }
  std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                            std::uint8_t param2) override {
    commands.push_back(MakeFrame(code, kind, param1, param2).Bytes());
    written += FRAME_SIZE;
    return FRAME_SIZE;
  }

 private:
  std::vector<std::uint8_t> incoming;
  std::size_t head = 0;
  std::vector<FrameBytes> commands;
  std::uint64_t written = 0;
};

}  // namespace morvane
