// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/port_target.h"

#include <cctype>

#include "link/port_list.h"
#include "link/serial_port.h"

namespace morvane {

namespace {

// The highest COM number the system may give a port: Windows names them all
// "COMn", and the program's own Com 1 to 4 are the first four of them.
#ifdef _WIN32
constexpr std::int64_t HIGHEST_COM = 255;
#else
constexpr std::int64_t HIGHEST_COM = 4;
#endif

// The n of "COMn" (any case, no leading zero), or 0 for any other text.
std::int64_t ComNumberOf(std::string_view text) {
  if (text.size() < 4 || text.size() > 6) return 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i]) return 0;
  }
  if (text[3] == '0') return 0;
  std::int64_t n = 0;
  for (const char c : text.substr(3)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::optional<PortTarget> ResolvePort(std::string_view text, const SystemRoots& roots) {
  const std::int64_t com = ComNumberOf(text);
  if (com >= 1 && com <= 4) return PortTarget{"COM" + std::to_string(com), SerialPort::DeviceName(com), com};
  // COM5 and up only by their device ("COM10" and up open as "\\.\COM10" alone).
  if (com > 4 && com <= HIGHEST_COM) {
    return PortTarget{"COM" + std::to_string(com), "\\\\.\\COM" + std::to_string(com), 0};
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

}  // namespace morvane
