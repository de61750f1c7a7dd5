// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the port list every system shares: the override variable and
// the text that tells the user what a Com button opens.

#include <cstdlib>

#include "base/system_files.h"
#include "link/port_list.h"
#include "port_list_platform.h"

namespace morvane {

std::string ComOverrideVariable(std::int64_t port) { return "MORVANE_COM" + std::to_string(port); }

std::string ComOverride(std::int64_t port) {
  // An empty value names no device; it reads as "not set".
  return EnvironmentValue(ComOverrideVariable(port)).value_or("");
}

std::string ComPortDevice(std::int64_t port, const SystemRoots& roots) {
  std::string named = ComOverride(port);
  return named.empty() ? DefaultComDevice(port, roots) : named;
}

std::string DescribeComPort(std::int64_t port, const SystemRoots& roots) {
  const std::string device = ComPortDevice(port, roots);
  if (device.empty()) return DescribeAccess(PortAccess{});
  std::string text = device;
  for (const PortInfo& info : ListSerialPorts(roots)) {
    if (info.device == device) {
      text += " - " + info.description;
      break;
    }
  }
  const std::string access = DescribeAccess(ProbePort(device, roots));
  if (!access.empty()) text += "\n" + access;
  return text;
}

}  // namespace morvane
