// SPDX-License-Identifier: GPL-3.0-or-later
// ROM image files in memory: the first input byte picks the file's length
// (either valid size, one byte off either, or the input's own), the rest is
// its head, zero-padded. The parser must agree with a small model of the
// format written here from its description, over the variant table's
// signatures and block counts: which lengths and signatures are accepted,
// which variant and block count follow, and which message a refused file
// gets. A parsed image must never name a block beyond its bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "catalogue/rom_image.h"
#include "catalogue/variants.h"
#include "fuzz_check.h"

using namespace morvane;

namespace {

constexpr std::size_t SMALL = 13 + 256 * 4096;
constexpr std::size_t LARGE = 13 + 512 * 4096;

struct Expected {
  int variant = -1;  // -1: refused
  std::uint32_t blocks = 0;
  std::string_view message;
};

Expected Model(const std::vector<std::uint8_t>& file) {
  if (file.size() != SMALL && file.size() != LARGE) return {-1, 0, "file size error！"};
  const std::string_view head(reinterpret_cast<const char*>(file.data()), 13);
  // The signatures and their block counts are the variant table's; the rules
  // for lengths and messages are the model's own.
  int variant = -1;
  for (SoftwareVariant v = 0; v < VARIANT_COUNT; ++v) {
    if (head == Signature(v)) variant = v;
  }
  if (variant < 0) return {-1, 0, "file data error！"};
  const std::uint32_t blocks = BlockCount(variant);
  // A file must hold every block its signature names.
  if (file.size() < 13 + std::size_t{blocks} * 4096) return {-1, 0, "file size error！"};
  return {variant, blocks, {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t shape = data[0];
  ++data;
  --size;
  // Files of the fixed lengths are kept between runs (zeros past the input's
  // head), so a run costs no 2 MiB allocation.
  static constexpr std::array<std::size_t, 6> LENGTHS = {SMALL, LARGE, SMALL - 1, SMALL + 1, LARGE - 1, LARGE + 1};
  static std::array<RomImage, LENGTHS.size()> fixed;
  RomImage other;
  const std::size_t pick = shape % (LENGTHS.size() + 2);
  // Both valid lengths twice as often as each wrong one.
  RomImage& image = pick < LENGTHS.size() ? fixed[pick] : pick == LENGTHS.size() ? fixed[0] : other;
  if (&image == &other) {
    image.bytes.assign(data, data + size);
  } else if (image.bytes.empty()) {
    image.bytes.resize(LENGTHS[static_cast<std::size_t>(&image - fixed.data())]);
  }
  const std::size_t head = std::min(size, image.bytes.size());
  std::copy_n(data, head, image.bytes.begin());
  struct Restore {
    RomImage& image;
    std::size_t head;
    ~Restore() { std::fill_n(image.bytes.begin(), head, std::uint8_t{0}); }
  } restore{image, head};

  const Expected expected = Model(image.bytes);
  const std::string_view message = ParseRomImage(image);
  FUZZ_CHECK(message == expected.message);
  FUZZ_CHECK(image.variant == expected.variant && image.blockCount == expected.blocks);
  if (expected.variant < 0) {
    FUZZ_CHECK(image.Block(0).empty());
    return 0;
  }
  for (std::size_t i : {std::size_t{0}, std::size_t{image.blockCount} - 1}) {
    const auto block = image.Block(i);
    FUZZ_CHECK(block.size() == ROM_BLOCK_SIZE && block.data() == image.bytes.data() + 13 + i * ROM_BLOCK_SIZE);
  }
  FUZZ_CHECK(image.Block(image.blockCount).empty());
  return 0;
}
