// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/device_behind.h"

#include <filesystem>
#include <system_error>

namespace morvane {

std::string DeviceBehind(const std::string& device) {
#ifdef _WIN32
  return device;
#else
  // An empty name is returned as given, without asking the file system.
  if (device.empty()) return device;
  std::error_code ec;
  // canonical follows every link and fails when the path leads nowhere; the failure sets ec, and
  // the name as given stands.
  const std::filesystem::path real = std::filesystem::canonical(device, ec);
  return ec ? device : real.string();
#endif
}

}  // namespace morvane
