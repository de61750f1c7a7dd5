// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fuzzer's input taken a byte or a run of bytes at a time; past its end
// every byte reads as 0 and every run as empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace morvane {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes(data, size) {}
  bool Empty() const { return bytes.empty(); }
  std::uint8_t Byte() {
    if (bytes.empty()) return 0;
    const std::uint8_t b = bytes.front();
    bytes = bytes.subspan(1);
    return b;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    n = std::min(n, bytes.size());
    const auto part = bytes.first(n);
    bytes = bytes.subspan(n);
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes;
};

}  // namespace morvane
