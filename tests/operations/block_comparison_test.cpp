// SPDX-License-Identifier: GPL-3.0-or-later
// verify's block comparison: which block differs first and how many do.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "service/block_comparison.h"
#include "catalogue/rom_image.h"
#include "catalogue/variants.h"

namespace morvane {

namespace {

// A valid image of variant 0 whose block i is filled with the byte i.
RomImage NumberedImage() {
  RomImage image;
  const std::string_view signature = Signature(0);
  image.bytes.assign(signature.begin(), signature.end());
  for (std::uint32_t i = 0; i < BlockCount(0); ++i) {
    image.bytes.insert(image.bytes.end(), ROM_BLOCK_SIZE, static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(ParseRomImage(image), "");
  return image;
}

}  // namespace

TEST(BlockComparison, FirstDifferenceAndCountOfDifferingBlocks) {
  const RomImage image = NumberedImage();
  const std::uint32_t last = image.blockCount - 1;
  struct Case {
    std::set<std::uint32_t> changed;  // one byte flipped in each of these received blocks
    std::int64_t first;
    std::uint32_t count;
  };
  for (const Case& c : {Case{{}, -1, 0}, Case{{0}, 0, 1}, Case{{last}, last, 1}, Case{{last, 3, 7}, 3, 3}}) {
    std::vector<std::uint8_t> received(image.bytes.begin() + static_cast<std::ptrdiff_t>(Signature(0).size()),
                                       image.bytes.end());
    // The last byte of the block, so a comparison that stops short would miss it.
    for (const std::uint32_t block : c.changed) received[(std::size_t{block} + 1) * ROM_BLOCK_SIZE - 1] ^= 0x80;
    const BlockDifferences differences = CompareBlocks(image, received, image.blockCount);
    EXPECT_EQ(differences.first, c.first) << c.changed.size();
    EXPECT_EQ(differences.count, c.count) << c.changed.size();
  }
}

TEST(BlockComparison, OnlyTheBlocksAskedForAreCompared) {
  const RomImage image = NumberedImage();
  std::vector<std::uint8_t> received(image.bytes.begin() + static_cast<std::ptrdiff_t>(Signature(0).size()),
                                     image.bytes.end());
  received.back() ^= 0x01;
  EXPECT_EQ(CompareBlocks(image, received, image.blockCount - 1).count, 0U);
  EXPECT_EQ(CompareBlocks(image, received, image.blockCount).first, std::int64_t{image.blockCount} - 1);
}

}  // namespace morvane
