// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's own words for a Windows error code, for the messages that
// give the reason of a failure. Windows only.

#include <string>

namespace morvane {

// The text of `code` in UTF-8 (taken as UTF-16, so that a localised Windows
// gives its words intact), without its line end and full stop; "system error
// N" when the system has no text for it.
std::string SystemErrorText(unsigned long code);

}  // namespace morvane
