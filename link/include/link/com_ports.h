// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ports a person chooses from, in Com order as both programs list them:
// the devices $MORVANE_COM<n> names first at their number, then the system's
// list (link/port_list.h), each with whether it can be opened now.

#include <cstdint>
#include <vector>

#include "link/port_error.h"
#include "link/port_list.h"

namespace morvane {

struct ComPort {
  std::int64_t com = 0;  // 0: no Com number reaches it
  PortInfo info;
  PortAccess access;
};

// COM1 first, whichever way each Com number was found; ports no Com number
// reaches last, as listed.
std::vector<ComPort> PortsInComOrder(const SystemRoots& roots = {});

}  // namespace morvane
