// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Remote keys named on the command line: MENU or KEY_MENU (any case), the
// digits 0 to 9, or a code 0x00 to 0x1F.

#include <optional>
#include <string_view>

#include "remote/remote_keys.h"

namespace morvane {

std::optional<RemoteKeyCode> ParseKey(std::string_view text);

}  // namespace morvane
