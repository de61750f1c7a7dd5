// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/port_target.h"

#include <cctype>

#include "link/port_list.h"
#include "link/receiver_line.h"
#include "link/serial_port.h"

namespace morvane {

std::optional<PortTarget> ResolvePort(std::string_view text) {
  if (text.size() == 4 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(text[2])) == 'M' && text[3] >= '1' && text[3] <= '4') {
    const std::int64_t n = text[3] - '0';
    return PortTarget{"COM" + std::to_string(n), SerialPort::DeviceName(n), n};
  }
  // A path has a separator: "/dev/ttyUSB0" here, "\\.\COM12" on Windows.
  if (text.find_first_of("/\\") == std::string_view::npos) return std::nullopt;
  return PortTarget{std::string(text), std::string(text), 0};
}

const char* PortAccessWord(PortState state) {
  switch (state) {
    case PortState::FREE: return "free";
    case PortState::NO_DEVICE: return "no device";
    case PortState::NO_PERMISSION: return "no permission";
    case PortState::IN_USE: return "in use";
    case PortState::NOT_SERIAL: return PORT_NOT_SERIAL_TEXT;
  }
  return "";
}

std::string OpenErrorText(const PortTarget& target) {
  if (target.comNumber != 0) return OpenPortErrorText(target.comNumber);
  // A path has no number; it takes the number's place.
  return "open port " + target.device + " error!";
}

std::string OpenFailureText(const PortTarget& target, const SerialPort& port) {
  // COM n with no device behind it: nothing was there to open.
  const std::string reason = target.device.empty()
                                 ? std::string(PortAccessWord(PortState::NO_DEVICE)) + ": morvane-cli ports lists the ports"
                                 : port.LastError();
  return reason.empty() ? OpenErrorText(target) : OpenErrorText(target) + " (" + reason + ")";
}

}  // namespace morvane
