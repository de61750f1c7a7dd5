// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An image file as info shows it, and whether an upgrade would take it: for a
// window that checks the image the moment it is chosen, in the words the
// terminal program's info and its refusals use.

#include <string>

namespace morvane {

struct ImageCheck {
  bool ok = false;
  // ok: info's line after the file's name ("variant 3 \"...\", 4095 blocks,
  // size agrees with the signature, sha256 ..."); else the refusal, whole.
  std::string text;
};

// `toFlash`: refused as well when an upgrade would refuse it (larger than its signature names).
ImageCheck CheckImageFile(const std::string& path, bool toFlash);

}  // namespace morvane
