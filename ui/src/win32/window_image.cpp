// SPDX-License-Identifier: GPL-3.0-or-later
// Window images are a documentation tool of the Linux build; on Windows
// there is nothing to save them with, so the call reports that.

#include "win32_internal.h"

#include "ui/window_image.h"

namespace morvane {

bool SaveWindowImage(const Dialog&, const std::string&) { return false; }

}  // namespace morvane
