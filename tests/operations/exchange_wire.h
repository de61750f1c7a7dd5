// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes on the line as the tests write them: frames spelled out literally,
// independent of the constants under test, and block content that differs
// from block to block.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace morvane {

using Wire = std::vector<std::uint8_t>;

// "ZulaPeKo", kind, code, param1, param2.
inline Wire Frame(std::uint8_t kind, std::uint8_t code, std::uint8_t param1 = 0, std::uint8_t param2 = 0) {
  return {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o', kind, code, param1, param2};
}
inline const Wire W_CONNECT = Frame(0x00, 0x10);
inline const Wire W_READ = Frame(0x00, 0x97);
inline const Wire W_UPGRADE = Frame(0x00, 0x99);
inline const Wire W_READ_DONE = Frame(0x00, 0x01);
inline const Wire W_STOP = Frame(0x00, 0x02);
inline const Wire W_PLAIN_ACK = Frame(0x00, 0x00);
inline Wire W_VARIANT(int v) { return Frame(0x10, static_cast<std::uint8_t>(v + 1)); }

inline Wire Concat(std::initializer_list<Wire> parts) {
  Wire all;
  for (const Wire& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
inline Wire Repeat(const Wire& part, std::size_t times) {
  Wire all;
  for (std::size_t i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `size` bytes that differ from one 4096-byte block to the next.
inline Wire Pattern(std::size_t size, std::uint32_t seed) {
  Wire bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::uint8_t& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

}  // namespace morvane
