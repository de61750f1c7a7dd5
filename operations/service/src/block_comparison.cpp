// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/block_comparison.h"

#include <algorithm>

namespace morvane {

// Walks the first `blocks` blocks. `received` must hold at least blocks × ROM_BLOCK_SIZE bytes,
// because a subspan past its end is undefined.
BlockDifferences CompareBlocks(const RomImage& image, std::span<const std::uint8_t> received,
                               std::uint32_t blocks) {
  BlockDifferences differences;
  for (std::uint32_t i = 0; i < blocks; ++i) {
    const std::span<const std::uint8_t> fileBlock = image.Block(i);
    const std::span<const std::uint8_t> receivedBlock = received.subspan(std::size_t{i} * ROM_BLOCK_SIZE,
                                                                         ROM_BLOCK_SIZE);
    // The four-iterator form also treats a block of another length as different.
    if (!std::equal(fileBlock.begin(), fileBlock.end(), receivedBlock.begin(), receivedBlock.end())) {
      // Only the earliest differing index is kept, while every differing block is counted.
      if (differences.first < 0) differences.first = i;
      ++differences.count;
    }
  }
  return differences;
}

}  // namespace morvane
