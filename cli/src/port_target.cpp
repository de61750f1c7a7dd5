// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/port_target.h"
#include "cli/display_text.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "link/port_list.h"
#include "link/receiver_line.h"
#include "link/serial_port.h"

namespace morvane {

// "com1" to "COM4", in any case, becomes label "COMn" with the device SerialPort names for n.
// "COM5" or "COM12" is not matched here and, having no separator, is taken for a by-id name. A
// bare name that SerialByIdPath cannot find gives nullopt. A path is used as given, with comNumber
// 0.
std::optional<PortTarget> ResolvePort(std::string_view text, const SystemRoots& roots) {
  if (text.size() == 4 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(text[2])) == 'M' && text[3] >= '1' && text[3] <= '4') {
    const std::int64_t n = text[3] - '0';
    return PortTarget{"COM" + std::to_string(n), SerialPort::DeviceName(n), n};
  }
  // A path has a separator: "/dev/ttyUSB0" here, "\\.\COM12" on Windows.
  if (text.find_first_of("/\\") == std::string_view::npos) {
    // A USB adapter's /dev/serial/by-id name alone stands for its link.
    const std::string byId = SerialByIdPath(text, roots);
    if (byId.empty()) return std::nullopt;
    return PortTarget{std::string(text), byId, 0};
  }
  return PortTarget{std::string(text), std::string(text), 0};
}

// A symbolic link, such as a by-id name, is replaced by the device it resolves to. A plain device,
// an empty name or a failed resolve returns the text unchanged.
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

// Only for COM numbers. When MORVANE_COMn is set to this very device, the text says that the
// variable chose it; otherwise it says which device the label stands for.
std::string ComDeviceText(const PortTarget& target) {
  if (target.comNumber == 0 || target.device.empty()) return "";
  const std::string variable = "MORVANE_COM" + std::to_string(target.comNumber);
  const char* named = std::getenv(variable.c_str());
  if (named != nullptr && target.device == named) return variable + " names " + TerminalText(target.device);
  return target.label + " is " + TerminalText(target.device);
}

// The port's own error and the COM number's device are joined after the usual open error. Example:
// "open ... error! (COM3 is DEV: REASON)".
std::string OpenFailureText(const PortTarget& target, const SerialPort& port) {
  std::string reason = port.LastError();
  // A Com number hides its device: a mistyped MORVANE_COM3 shows here.
  const std::string device = ComDeviceText(target);
  if (!device.empty()) reason = reason.empty() ? device : device + ": " + reason;
  return reason.empty() ? OpenErrorText(target) : OpenErrorText(target) + " (" + reason + ")";
}

}  // namespace morvane
