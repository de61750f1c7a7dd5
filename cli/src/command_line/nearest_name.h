// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The name a mistyped word was most likely meant to be: "conect" for connect,
// "--lable" for --label, "MENUE" for MENU.

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The name nearest `typed` (letters left out, added, changed or swapped; any
// case), or "" when none is near enough to be a slip of the fingers.
std::string NearestName(std::string_view typed, const std::vector<std::string>& names);

}  // namespace morvane
