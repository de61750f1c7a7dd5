// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time host tool: writes the program icon as a Windows .ico file (16,
// 32, 48 and 256 px images, 16 colours, 4 bits per pixel with a transparency
// mask) for the resource compiler. Usage: write_program_ico OUTPUT.ico

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "resources/program_icon.h"

using namespace morvane;

namespace {

class Bytes {
 public:
  void U8(unsigned v) { data.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  std::vector<std::uint8_t> data;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
    return 2;
  }
  const std::vector<std::uint32_t> pixels = DecodeProgramIcon();
  constexpr int SIZE = PROGRAM_ICON_SIZE;
  if (pixels.size() != static_cast<std::size_t>(SIZE * SIZE)) {
    std::fprintf(stderr, "%s: the icon data is malformed\n", argv[0]);
    return 1;
  }
  // Black first: a transparent pixel is black in the colour bits and set in the mask.
  std::vector<std::uint32_t> palette{0x000000};
  for (std::uint32_t argb : pixels) {
    const std::uint32_t rgb = argb & 0xFFFFFF;
    if ((argb >> 24) != 0 && std::find(palette.begin(), palette.end(), rgb) == palette.end()) palette.push_back(rgb);
  }
  if (palette.size() > 16) {
    std::fprintf(stderr, "%s: more than 16 colours\n", argv[0]);
    return 1;
  }
  palette.resize(16, 0);

  auto indexOf = [&](std::uint32_t argb) {
    if ((argb >> 24) == 0) return 0u;
    return static_cast<unsigned>(std::find(palette.begin(), palette.end(), argb & 0xFFFFFF) - palette.begin());
  };

  // Each size the system asks for has an image of its own, so none is scaled
  // by the system; the smaller and larger ones sample the drawn one. 256 px
  // is the size Explorer shows for large icons and tiles.
  constexpr std::uint32_t SIZES[] = {16, 32, 48, 256};
  constexpr std::uint32_t COUNT = sizeof SIZES / sizeof SIZES[0];
  // Rows of colour bits and of mask bits are padded to whole 32-bit words.
  auto rowBytes = [](std::uint32_t bits) { return (bits + 31) / 32 * 4; };
  auto imageBytes = [&](std::uint32_t size) {
    return 40 + 16 * 4 + (rowBytes(size * 4) + rowBytes(size)) * size;
  };

  Bytes out;
  out.U16(0);  // reserved
  out.U16(1);  // icon
  out.U16(COUNT);
  std::uint32_t offset = 6 + 16 * COUNT;
  for (std::uint32_t size : SIZES) {
    out.U8(size % 256);  // 0 stands for 256
    out.U8(size % 256);
    out.U8(16);  // colours
    out.U8(0);
    out.U16(1);  // planes
    out.U16(4);  // bits per pixel
    out.U32(imageBytes(size));
    out.U32(offset);
    offset += imageBytes(size);
  }

  for (std::uint32_t size : SIZES) {
    auto pixel = [&](std::uint32_t x, std::uint32_t y) { return pixels[y * SIZE / size * SIZE + x * SIZE / size]; };
    out.U32(40);  // BITMAPINFOHEADER
    out.U32(size);
    out.U32(size * 2);  // colour bits and mask together
    out.U16(1);
    out.U16(4);
    out.U32(0);  // BI_RGB
    out.U32((rowBytes(size * 4) + rowBytes(size)) * size);
    out.U32(0);
    out.U32(0);
    out.U32(16);
    out.U32(0);
    for (std::uint32_t rgb : palette) {
      out.U8(rgb & 0xFF);  // blue, green, red, reserved
      out.U8((rgb >> 8) & 0xFF);
      out.U8((rgb >> 16) & 0xFF);
      out.U8(0);
    }
    for (std::uint32_t row = size; row-- > 0;) {  // bottom-up rows
      for (std::uint32_t x = 0; x < size; x += 2) out.U8(indexOf(pixel(x, row)) << 4 | indexOf(pixel(x + 1, row)));
    }
    for (std::uint32_t row = size; row-- > 0;) {
      for (std::uint32_t byte = 0; byte < rowBytes(size); ++byte) {
        unsigned bits = 0;
        for (std::uint32_t b = 0; b < 8; ++b) {
          const std::uint32_t x = byte * 8 + b;
          if (x < size && (pixel(x, row) >> 24) == 0) bits |= 0x80u >> b;
        }
        out.U8(bits);
      }
    }
  }

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(out.data.data(), 1, out.data.size(), file) == out.data.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
