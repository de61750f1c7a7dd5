// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moments in UTC, as the service record and the files named after a moment
// carry them, the same on every system.
//
//   const std::string stamp = FileTimeStamp(std::time(nullptr));  // "20261213T142501Z"

#include <ctime>
#include <string>

namespace morvane {

// The calendar fields of `at` in UTC.
inline std::tm UtcTime(std::time_t at) {
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &at);
#else
  gmtime_r(&at, &utc);
#endif
  return utc;
}

// "20261213T142501Z": `at` in UTC as a file name can hold it on every system.
inline std::string FileTimeStamp(std::time_t at) {
  const std::tm utc = UtcTime(at);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

}  // namespace morvane
