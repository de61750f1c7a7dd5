// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/utf16.h"

#include <windows.h>

#include <climits>

namespace morvane {

namespace {

// Converts in two passes: the first call, with no buffer, returns the UTF-16 length; the second
// fills a string of exactly that size. Empty input is an empty string, not a failure. Input longer
// than an int can count, or a failed call, gives nullopt.
std::optional<std::wstring> Convert(std::string_view utf8, DWORD flags) {
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(utf8.size());
  const int needed = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, wide.data(), needed) != needed) return std::nullopt;
  return wide;
}

}  // namespace

// Passing no flags keeps invalid UTF-8 from being refused, so this returns empty only when the
// conversion fails outright. WideExact passes MB_ERR_INVALID_CHARS and returns nullopt for such
// input.
std::wstring Wide(std::string_view utf8) { return Convert(utf8, 0).value_or(std::wstring()); }

std::optional<std::wstring> WideExact(std::string_view utf8) { return Convert(utf8, MB_ERR_INVALID_CHARS); }

// Unlike Convert, an oversized input or a failed conversion comes back as an empty string, the
// same result as empty input.
std::string Utf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string utf8(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), needed, nullptr, nullptr);
  return utf8;
}

}  // namespace morvane
