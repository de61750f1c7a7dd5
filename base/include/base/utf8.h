// SPDX-License-Identifier: GPL-3.0-or-later
// Reading UTF-8 one character at a time, for the texts that must be escaped
// before they reach a terminal or a JSON line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane {

// The length of the well-formed UTF-8 sequence at `at`, or 0 (a stray byte,
// a cut or overlong sequence, a surrogate); its code point in `code`.
inline std::size_t Utf8Length(std::string_view text, std::size_t at, std::uint32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  code = lead;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  code = lead & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3FU);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

inline std::size_t Utf8Length(std::string_view text, std::size_t at) {
  std::uint32_t ignored = 0;
  return Utf8Length(text, at, ignored);
}

}  // namespace morvane
