// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/port_target.h"

#include <cctype>

#include "base/device_behind.h"
#include "link/port_list.h"
#include "link/receiver_line.h"
#include "link/serial_port.h"
#include "service/escaped_text.h"

namespace morvane {

std::string SameDeviceKey(const std::string& device) {
#ifdef _WIN32
  // "COM2", "com2" and "\\.\COM2" name one device: the system's names take no case.
  const std::string_view prefix = "\\\\.\\";
  std::string name = device.rfind(prefix, 0) == 0 ? device.substr(prefix.size()) : device;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
#else
  return DeviceBehind(device);
#endif
}

std::string OpenErrorText(const PortTarget& target) {
  if (target.comNumber != 0) return OpenPortErrorText(target.comNumber);
  // A path has no number; it takes the number's place.
  return "open port " + TerminalText(target.device) + " error!";
}

std::string ComDeviceText(const PortTarget& target) {
  if (target.comNumber == 0 || target.device.empty()) return "";
  if (target.device == ComOverride(target.comNumber)) {
    return ComOverrideVariable(target.comNumber) + " names " + TerminalText(target.device);
  }
  return target.label + " is " + TerminalText(target.device);
}

std::string OpenFailureText(const PortTarget& target, const SerialPort& port) {
  std::string reason = port.LastError();
  // A Com number hides its device: a mistyped MORVANE_COM3 shows here.
  const std::string device = ComDeviceText(target);
  if (!device.empty()) reason = reason.empty() ? device : device + ": " + reason;
  return reason.empty() ? OpenErrorText(target) : OpenErrorText(target) + " (" + reason + ")";
}

}  // namespace morvane
