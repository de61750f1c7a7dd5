// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of the port list every system shares: the override variable and
// the texts that tell the user what a Com button opens.

#include <cstdlib>

#include "link/port_list.h"
#include "port_list_platform.h"

namespace morvane {

std::string ComPortDevice(std::int64_t port, const SystemRoots& roots) {
  const std::string variable = "MORVANE_COM" + std::to_string(port);
  const char* named = std::getenv(variable.c_str());
  // An empty value names no device; it reads as "not set".
  if (named != nullptr && named[0] != '\0') return named;
  return DefaultComDevice(port, roots);
}

std::string DescribeAccess(const PortAccess& access) {
  switch (access.state) {
    case PortState::FREE:
      return "";
    case PortState::NO_DEVICE:
      return PORT_NO_DEVICE_TEXT;
    case PortState::NO_PERMISSION:
      return PORT_NO_PERMISSION_TEXT;
    case PortState::NOT_SERIAL:
      return PORT_NOT_SERIAL_TEXT;
    case PortState::IN_USE:
      if (access.lockedByEndedProgram) {
        const std::string otherEnd = access.otherEndPid > 0 ? access.otherEndName + " (pid " +
                                                                  std::to_string(access.otherEndPid) + ")"
                                                            : std::string("the program");
        return "locked by a program that ended; restart " + otherEnd + " at the other end of the line to clear it";
      }
      if (access.holderPid <= 0) return "in use by another program";
      return "in use by " + access.holderName + " (pid " + std::to_string(access.holderPid) + ")";
  }
  return "";
}

std::string DescribeComPort(std::int64_t port, const SystemRoots& roots) {
  const std::string device = ComPortDevice(port, roots);
  if (device.empty()) return PORT_NO_DEVICE_TEXT;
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
