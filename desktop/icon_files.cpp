// Writes the program icon as the files a Linux desktop looks for: square PNGs
// (nearest-neighbour, so the pixel art stays sharp) and a scalable SVG with
// one square per pixel. Runs at build time; needs no display.
// Usage: morvane-icon-files OUTDIR SIZE...   (OUTDIR/SIZE.png, OUTDIR/scalable.svg)

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "resources/program_icon.h"

namespace {

QImage IconImage(const std::vector<std::uint32_t>& pixels) {
  QImage image(PROGRAM_ICON_SIZE, PROGRAM_ICON_SIZE, QImage::Format_ARGB32);
  for (int y = 0; y < PROGRAM_ICON_SIZE; ++y) {
    for (int x = 0; x < PROGRAM_ICON_SIZE; ++x) {
      image.setPixel(x, y, pixels[static_cast<std::size_t>(y * PROGRAM_ICON_SIZE + x)]);
    }
  }
  return image;
}

bool WriteSvg(const std::string& path, const std::vector<std::uint32_t>& pixels) {
  std::ofstream out(path);
  char colour[8];
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << PROGRAM_ICON_SIZE << "\" height=\""
      << PROGRAM_ICON_SIZE << "\" viewBox=\"0 0 " << PROGRAM_ICON_SIZE << ' ' << PROGRAM_ICON_SIZE
      << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < PROGRAM_ICON_SIZE; ++y) {
    for (int x = 0; x < PROGRAM_ICON_SIZE; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * PROGRAM_ICON_SIZE + x)];
      if ((p >> 24) == 0) continue;
      std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(p & 0xFFFFFFu));
      out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"1\" height=\"1\" fill=\"" << colour << "\"/>\n";
    }
  }
  out << "</svg>\n";
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: morvane-icon-files OUTDIR SIZE...\n", stderr);
    return 2;
  }
  const std::vector<std::uint32_t> pixels = DecodeProgramIcon();
  if (pixels.size() != static_cast<std::size_t>(PROGRAM_ICON_SIZE * PROGRAM_ICON_SIZE)) {
    std::fputs("morvane-icon-files: the icon data is malformed\n", stderr);
    return 1;
  }
  const std::string dir = argv[1];
  const QImage icon = IconImage(pixels);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const std::string path = dir + "/" + argv[i] + ".png";
    if (size <= 0 || !icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          .save(QString::fromStdString(path), "PNG")) {
      std::fprintf(stderr, "morvane-icon-files: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  if (!WriteSvg(dir + "/scalable.svg", pixels)) {
    std::fprintf(stderr, "morvane-icon-files: cannot write %s/scalable.svg\n", dir.c_str());
    return 1;
  }
  return 0;
}
