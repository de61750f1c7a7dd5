// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/port_target.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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

std::string DeviceBehind(const std::string& device) {
  std::error_code ec;
  if (device.empty() || !std::filesystem::is_symlink(device, ec)) return device;
  const std::filesystem::path target = std::filesystem::canonical(device, ec);
  return ec ? device : target.string();
}

std::string OpenErrorText(const PortTarget& target) {
  if (target.comNumber != 0) return OpenPortErrorText(target.comNumber);
  // A path has no number; it takes the number's place.
  return "open port " + TerminalText(target.device) + " error!";
}

std::string ComDeviceText(const PortTarget& target) {
  if (target.comNumber == 0 || target.device.empty()) return "";
  const std::string variable = "MORVANE_COM" + std::to_string(target.comNumber);
  const char* named = std::getenv(variable.c_str());
  if (named != nullptr && target.device == named) return variable + " names " + TerminalText(target.device);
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
