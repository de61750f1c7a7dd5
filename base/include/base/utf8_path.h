// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paths are UTF-8 text inside the program. On Windows a std::filesystem::path
// made from a std::string reads it in the ANSI code page, which cannot hold
// "Bäcker", "Ωμέγα" and "Инструменты" at once: every path crosses through
// these two, made from and read back as UTF-16.
//
//   std::filesystem::is_directory(Utf8Path(file), ignored);
//   record.file = PathUtf8(std::filesystem::absolute(Utf8Path(file), ignored));

#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "base/utf16.h"
#endif

namespace morvane {

// Bytes that are not UTF-8 become U+FFFD (a name no file has) rather than
// throwing.
inline std::filesystem::path Utf8Path(std::string_view utf8) {
#ifdef _WIN32
  return std::filesystem::path(Wide(utf8));
#else
  return std::filesystem::path(std::string(utf8));
#endif
}

inline std::string PathUtf8(const std::filesystem::path& path) {
#ifdef _WIN32
  return Utf8(path.native());
#else
  return path.native();
#endif
}

}  // namespace morvane
