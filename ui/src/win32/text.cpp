// SPDX-License-Identifier: GPL-3.0-or-later
// A window's text, read as UTF-16 and kept as UTF-8 (base/utf16.h converts).

#include "win32_internal.h"

// Wide and Utf8 come from the base library; win32_internal.h declares them for the layer.
#include "base/utf16.h"

namespace morvane {

std::string WindowTextOf(HWND hwnd) {
  if (hwnd == nullptr) return {};
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return Utf8(text);
}

}  // namespace morvane
