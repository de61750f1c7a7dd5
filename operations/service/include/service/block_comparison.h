// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// verify's comparison of the blocks a receiver sent with an image's blocks.

#include <cstdint>
#include <span>

#include "catalogue/rom_image.h"

namespace morvane {

struct BlockDifferences {
  std::int64_t first = -1;  // -1: no block differs
  std::uint32_t count = 0;
};

// Compares the first `blocks` blocks of `received` (blocks back to back, no signature) with `image`'s.
BlockDifferences CompareBlocks(const RomImage& image, std::span<const std::uint8_t> received,
                               std::uint32_t blocks);

}  // namespace morvane
