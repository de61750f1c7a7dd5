// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/reboot_times.h"

#include <algorithm>

namespace morvane {

std::optional<std::uint32_t> ParseRebootDelay(const std::string& text) {
  // Digits, then at most one point and up to three decimals: read by hand,
  // so that no locale's decimal comma changes what "1.5" means.
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : text.substr(point + 1);
  const auto digits = [](const std::string& part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 3 || !digits(whole) || !digits(decimals) || decimals.size() > 3) {
    return std::nullopt;
  }
  if (point != std::string::npos && decimals.empty()) return std::nullopt;
  std::uint32_t ms = static_cast<std::uint32_t>(std::stoul(whole)) * 1000;
  std::uint32_t scale = 100;
  for (const char c : decimals) {
    ms += static_cast<std::uint32_t>(c - '0') * scale;
    scale /= 10;
  }
  if (ms > MAX_REBOOT_DELAY_MS) return std::nullopt;
  return ms;
}

}  // namespace morvane
