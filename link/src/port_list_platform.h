// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each system's port list file provides besides the public functions.

#include <cstdint>
#include <string>

#include "link/port_list.h"

namespace morvane {

// The device Com `port` opens when no variable names one; "" when none.
// Linux: the port-th listed port. Windows: "COM" followed by the number.
std::string DefaultComDevice(std::int64_t port, const SystemRoots& roots);

}  // namespace morvane
