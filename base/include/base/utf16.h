// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts and paths are UTF-8 inside the program; Windows' W calls take UTF-16.
// "！" (U+FF01) and "宋体" must cross intact both ways.

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// Bytes that are not UTF-8 become U+FFFD: right for a text shown to the user.
std::wstring Wide(std::string_view utf8);
// Nothing for bytes that are not UTF-8: right for a path, where a replaced
// character would name another file.
std::optional<std::wstring> WideExact(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace morvane
