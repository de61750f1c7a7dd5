// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/escaped_text.h"

#include <cstdint>
#include <cstdio>

#include "base/utf8.h"

namespace morvane {

namespace {

std::string Escaped(std::string_view text, bool keepLineFeeds) {
  std::string out;
  out.reserve(text.size());
  char escaped[8];
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = Utf8Length(text, at, code);
    // Both "\n" and "\r\n" become one "\n", while a lone "\r" falls through and is escaped as
    // \x0d.
    if (keepLineFeeds && (text.substr(at, 1) == "\n" || text.substr(at, 2) == "\r\n")) {
      out += '\n';
      at += text[at] == '\r' ? 2 : 1;
      continue;
    }
    // A length of 0 marks an invalid sequence: only its first byte is escaped, and the walk
    // resumes at the next byte.
    if (length == 0 || code < 0x20 || code == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at]));
      out += escaped;
      ++at;
      continue;
    }
    // C1 controls: some terminals take U+009B as the start of a command.
    if (code >= 0x80 && code <= 0x9F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
      out += escaped;
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace

// Every control becomes visible, line feeds included.
std::string TerminalText(std::string_view text) { return Escaped(text, false); }

// Line breaks are kept for output shown over several lines.
std::string TerminalLines(std::string_view text) { return Escaped(text, true); }

}  // namespace morvane
