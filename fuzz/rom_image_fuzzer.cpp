// ROM image files in memory: the first input byte picks the file's length
// (either valid size, or the input's own), the rest is its head, zero-padded.
// A parsed image must never name a block beyond its bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "catalogue/rom_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t shape = data[0];
  ++data;
  --size;
  // Files of the two valid sizes are kept between runs (zeros past the input's
  // head), so a run costs no 2 MiB allocation.
  static RomImage small{NO_VARIANT, 0, std::vector<std::uint8_t>(ROM_SMALL_FILE_SIZE)};
  static RomImage large{NO_VARIANT, 0, std::vector<std::uint8_t>(ROM_LARGE_FILE_SIZE)};
  RomImage other;
  RomImage& image = shape % 3 == 0 ? small : shape % 3 == 1 ? large : other;
  if (&image == &other) image.bytes.assign(data, data + size);
  const std::size_t head = std::min(size, image.bytes.size());
  std::copy_n(data, head, image.bytes.begin());
  struct Restore {
    RomImage& image;
    std::size_t head;
    ~Restore() { std::fill_n(image.bytes.begin(), head, std::uint8_t{0}); }
  } restore{image, head};

  const bool good = ParseRomImage(image).empty();
  if (good != (image.variant != NO_VARIANT)) std::abort();
  if (!good) {
    if (image.blockCount != 0 || !image.Block(0).empty()) std::abort();
    return 0;
  }
  if (image.blockCount != BlockCount(image.variant)) std::abort();
  if (ROM_SIGNATURE_LENGTH + std::size_t{image.blockCount} * ROM_BLOCK_SIZE > image.bytes.size()) std::abort();
  for (std::size_t i : {std::size_t{0}, std::size_t{image.blockCount} - 1}) {
    const auto block = image.Block(i);
    if (block.size() != ROM_BLOCK_SIZE || block.data() != image.bytes.data() + 13 + i * ROM_BLOCK_SIZE) std::abort();
  }
  if (!image.Block(image.blockCount).empty()) std::abort();
  return 0;
}
