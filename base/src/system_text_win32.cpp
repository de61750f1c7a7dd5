// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/system_text.h"

#include <windows.h>

#include <string_view>

#include "base/utf16.h"

namespace morvane {

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text itself and stores its
  // address through &text, which is why LocalFree must release it below.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string description = length > 0 && text != nullptr ? Utf8(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) ::LocalFree(text);
  // Trailing CR, LF, spaces and dots are stripped, so "Access is denied.\r\n" becomes "Access is
  // denied". If nothing is left, the numeric code is reported instead.
  while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                  description.back() == ' ' || description.back() == '.')) {
    description.pop_back();
  }
  return description.empty() ? "system error " + std::to_string(code) : description;
}

}  // namespace morvane
