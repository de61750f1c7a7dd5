// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ports named by -p, each resolved once.

#include <string>
#include <vector>

#include "cli/port_target.h"

namespace morvane {

// The ports of -p, in the order given; a usage error for a bad or repeated PORT.
// `devices`, when given, holds the device each port was already found at (a
// bench unit's job runs on the device whose receiver answered).
std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& ports,
                                     const std::vector<std::string>& devices = {});

}  // namespace morvane
