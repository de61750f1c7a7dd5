// Build-time host tool: writes the program icon as a Windows .ico file (one
// 32 x 32 image, 16 colours, 4 bits per pixel with a transparency mask) for
// the resource compiler. Usage: write_program_ico OUTPUT.ico

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "resources/program_icon.h"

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

  constexpr std::uint32_t COLOUR_ROW = SIZE / 2;  // 4 bits per pixel, already a multiple of 4 bytes
  constexpr std::uint32_t MASK_ROW = SIZE / 8;    // 1 bit per pixel, a multiple of 4 bytes
  constexpr std::uint32_t IMAGE_BYTES = 40 + 16 * 4 + COLOUR_ROW * SIZE + MASK_ROW * SIZE;

  Bytes out;
  out.U16(0);  // reserved
  out.U16(1);  // icon
  out.U16(1);  // one image
  out.U8(SIZE);
  out.U8(SIZE);
  out.U8(16);  // colours
  out.U8(0);
  out.U16(1);  // planes
  out.U16(4);  // bits per pixel
  out.U32(IMAGE_BYTES);
  out.U32(6 + 16);  // offset of the image

  out.U32(40);  // BITMAPINFOHEADER
  out.U32(SIZE);
  out.U32(SIZE * 2);  // colour bits and mask together
  out.U16(1);
  out.U16(4);
  out.U32(0);  // BI_RGB
  out.U32(COLOUR_ROW * SIZE + MASK_ROW * SIZE);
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
  auto indexOf = [&](std::uint32_t argb) {
    if ((argb >> 24) == 0) return 0u;
    return static_cast<unsigned>(std::find(palette.begin(), palette.end(), argb & 0xFFFFFF) - palette.begin());
  };
  for (int y = SIZE - 1; y >= 0; --y) {  // bottom-up rows
    for (int x = 0; x < SIZE; x += 2) {
      out.U8(indexOf(pixels[y * SIZE + x]) << 4 | indexOf(pixels[y * SIZE + x + 1]));
    }
  }
  for (int y = SIZE - 1; y >= 0; --y) {
    for (int x = 0; x < SIZE; x += 8) {
      unsigned bits = 0;
      for (int b = 0; b < 8; ++b) {
        if ((pixels[y * SIZE + x + b] >> 24) == 0) bits |= 0x80u >> b;
      }
      out.U8(bits);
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
