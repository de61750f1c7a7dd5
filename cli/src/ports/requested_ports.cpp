// SPDX-License-Identifier: GPL-3.0-or-later
#include "ports/requested_ports.h"

#include "command_line/early_failure.h"

namespace morvane {

std::vector<PortTarget> ResolvePorts(const std::vector<std::string>& ports, const std::vector<std::string>& devices) {
  std::vector<PortTarget> targets;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const std::string& text = ports[i];
    std::optional<PortTarget> target = ResolvePort(text);
    if (target && i < devices.size() && !devices[i].empty()) target->device = devices[i];
    if (!target) {
      // A device path may hold a comma, so "COM1,COM2" is not split: one port a -p.
      const std::string hint = text.find(',') != std::string::npos ? " Give -p once for each port." : "";
      FailUsage("PORT must be COM1 to COM4 or a device path, not \"" + text + "\"." + hint);
    }
    for (const PortTarget& other : targets) {
      if (other.device == target->device) FailUsage("the port " + text + " is given twice.");
      // A by-id link and the device it points at are one port, under two names;
      // so are COM2 and \\.\COM2 on Windows.
      if (SameDeviceKey(other.device) == SameDeviceKey(target->device)) {
        FailUsage("the port " + text + " is given twice: " + other.label + " is the same device.");
      }
    }
    targets.push_back(*target);
  }
  return targets;
}

}  // namespace morvane
