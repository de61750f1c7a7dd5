// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/com_ports.h"

#include <algorithm>
#include <climits>

namespace morvane {

namespace {
// COM1 to COM4 are what the programs can open by number; a longer list is numbered on.
constexpr std::int64_t PROGRAM_PORTS = 4;
}  // namespace

std::vector<ComPort> PortsInComOrder(const SystemRoots& roots) {
  std::vector<ComPort> listed;
  // A device named by MORVANE_COM<n> takes Com n from the n-th listed port.
  for (std::int64_t n = 1; n <= PROGRAM_PORTS; ++n) {
    const std::string named = ComOverride(n);
    if (named.empty()) continue;
    listed.push_back({n, PortInfo{named, "named by " + ComOverrideVariable(n)}, ProbePort(named, roots)});
  }
  const std::vector<PortInfo> ports = ListSerialPorts(roots);
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const std::int64_t n = static_cast<std::int64_t>(i) + 1;
    const std::int64_t com = ComPortDevice(n, roots) == ports[i].device ? n : 0;
    listed.push_back({com, ports[i], ProbePort(ports[i].device, roots)});
  }
  std::stable_sort(listed.begin(), listed.end(), [](const ComPort& a, const ComPort& b) {
    return (a.com == 0 ? INT64_MAX : a.com) < (b.com == 0 ? INT64_MAX : b.com);
  });
  return listed;
}

}  // namespace morvane
