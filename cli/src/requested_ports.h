// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ports named by -p, each resolved once.

#include <string>
#include <vector>

#include "cli/port_target.h"

namespace morvane {

// The ports of -p, in the order given; a usage error for a bad or repeated PORT.
std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& ports);

}  // namespace morvane
