// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/image_check.h"

#include "cli/early_failure.h"
#include "cli/display_text.h"
#include "rom_files/image_input.h"

namespace morvane {

// Checks an image file for a report: a load failure yields its place and message, toFlash also
// refuses an image longer than its signature names, and otherwise ImageInfoText describes it.
ImageCheck CheckImageFile(const std::string& path, bool toFlash) {
  CliRequest request;
  ImageInput input = LoadImageInput(path, request);
  if (!input.image) return {false, TerminalText(input.where) + ": " + input.message};
  if (toFlash) {
    try {
      CheckImageSize(*input.image, path, false);
    } catch (const EarlyFailure& refused) {
      return {false, refused.message};
    }
  }
  return {true, ImageInfoText(*input.image)};
}

}  // namespace morvane
