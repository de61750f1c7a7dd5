// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An image to send or compare, from a file or from standard input ("-"), and
// why it could not be had: the loader's own text with the system's reason or
// the file's size added.

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/rom_image.h"
#include "cli/request.h"

namespace morvane {

// FILE "-": standard output for a read, standard input for an upgrade.
inline constexpr const char* STANDARD_STREAM = "-";

struct ImageInput {
  std::optional<RomImage> image;
  int exitCode = 0;     // when there is no image
  std::string where;    // the path, or "standard input"
  std::string message;  // "file size error！ (1,048,588 bytes; ...)", without `where`
};

// Reads "-" from standard input: never from a terminal, and a stop request
// ends the wait for a silent writer. From a terminal, the message shows how
// `request` takes the image through a pipe.
ImageInput LoadImageInput(const std::string& path, const CliRequest& request);

// The image in `path`, or on standard input for "-"; a file error ends the run early.
RomImage LoadImage(const std::string& path, const CliRequest& request);

// info's words for an image: variant 3 "NAME", 4095 blocks, size agrees
// with the signature, sha256 HEX.
std::string ImageInfoText(const RomImage& image);

// "1,048,588 bytes; a ROM image file has 1,048,589 or 2,097,165"
std::string SizeDetail(std::uintmax_t size);

// An image that upgrade would refuse before sending (longer than the blocks its
// signature names) ends the program here with the reason, unless ignoreSize.
void CheckImageSize(const RomImage& image, const std::string& file, bool ignoreSize);

}  // namespace morvane
