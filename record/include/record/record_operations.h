// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operations the service record holds, as its "operation" field names them.

#include <array>
#include <string_view>

namespace morvane {

inline constexpr std::array<std::string_view, 7> RECORD_OPERATIONS = {"connect", "identify", "read",   "verify",
                                                                       "backup",  "upgrade",  "key"};

}  // namespace morvane
