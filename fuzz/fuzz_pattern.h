// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 512 blocks of software in which every block differs, so a block sent twice,
// out of order or shifted by a byte shows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/rom_image.h"

namespace morvane {

inline const std::vector<std::uint8_t>& FuzzPattern() {
  static const std::vector<std::uint8_t> pattern = [] {
    std::vector<std::uint8_t> bytes(512 * ROM_BLOCK_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / ROM_BLOCK_SIZE * 7 + i);
    return bytes;
  }();
  return pattern;
}

}  // namespace morvane
