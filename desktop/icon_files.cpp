// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program icon as the files a Linux desktop looks for: square PNGs
// and a scalable SVG with one square per pixel. Runs at build time; needs no
// display. A size given as SIZE=FILE.xpm takes that hand-drawn image: shrinking
// the 32 px pixel art by a non-whole factor drops whole rows and columns, and
// with them the lamp, the display and the feed arm. Other sizes are the 32 px
// icon scaled by nearest-neighbour, so the pixel art stays sharp.
// Usage: morvane-icon-files OUTDIR SIZE[=FILE.xpm]...   (OUTDIR/SIZE.png, OUTDIR/scalable.svg)

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "resources/program_icon.h"

using namespace morvane;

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
    std::fputs("usage: morvane-icon-files OUTDIR SIZE[=FILE.xpm]...\n", stderr);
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
    const std::string arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string sizeText = arg.substr(0, equals);
    const int size = std::atoi(sizeText.c_str());
    QImage image;
    if (equals == std::string::npos) {
      image = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
      const std::string drawn = arg.substr(equals + 1);
      image.load(QString::fromStdString(drawn), "XPM");
      if (image.width() != size || image.height() != size) {
        std::fprintf(stderr, "morvane-icon-files: %s is not a %d x %d XPM image\n", drawn.c_str(), size, size);
        return 1;
      }
    }
    const std::string path = dir + "/" + sizeText + ".png";
    if (size <= 0 || !image.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path), "PNG")) {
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
