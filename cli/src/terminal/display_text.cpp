// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/display_text.h"

#include <cstdint>
#include <vector>

#include "base/utf8.h"
#include "base/json.h"

namespace morvane {

namespace {

// Where the character after the one at `at` starts; a stray byte is a character of its own.
std::size_t NextCharacter(std::string_view text, std::size_t at) {
  // A byte that does not start a valid character still advances one byte, so the scan always moves
  // forward and ends.
  const std::size_t length = Utf8Length(text, at);
  return at + (length == 0 ? 1 : length);
}

// Characters in these code point ranges take two terminal columns; every other character, and
// every stray byte, takes one.
bool Wide(std::uint32_t code) {
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6);
}

// The longest end of `text` that fits `columns`, cut between characters.
std::string LastColumns(const std::string& text, std::size_t columns) {
  // The start of each character is collected first, so the text can be walked backwards without
  // landing inside a multi-byte character.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at = NextCharacter(text, at)) starts.push_back(at);
  std::size_t from = text.size();
  std::size_t used = 0;
  // Characters are taken from the end until the next would go past `columns`; for "abcdef" with 3
  // columns this gives "def".
  while (!starts.empty()) {
    const std::size_t at = starts.back();
    const std::size_t width = Columns(std::string_view(text).substr(at, from - at));
    if (used + width > columns) break;
    used += width;
    from = at;
    starts.pop_back();
  }
  return text.substr(from);
}

}  // namespace

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = Utf8Length(text, at, code);
    // A wide character counts 2 and anything else 1, so "ab" plus one wide character is 4 columns.
    columns += length > 0 && Wide(code) ? 2 : 1;
    at += length == 0 ? 1 : length;
  }
  return columns;
}

std::string FitColumns(const std::string& text, std::size_t columns) {
  // Text that already fits comes back whole; otherwise it is cut at the last character boundary
  // that fits. A wide character that would cross the limit is dropped, so the result may be one
  // column narrower than `columns`.
  if (Columns(text) <= columns) return text;
  std::size_t at = 0;
  std::size_t used = 0;
  while (at < text.size()) {
    const std::size_t next = NextCharacter(text, at);
    const std::size_t width = Columns(std::string_view(text).substr(at, next - at));
    if (used + width > columns) break;
    used += width;
    at = next;
  }
  return text.substr(0, at);
}

// A long name (a by-id path) keeps its start and its end: "/dev/s...-if00-port0".
std::string ShortenMiddle(const std::string& text, std::size_t columns) {
  if (Columns(text) <= columns) return text;
  // Below 5 columns there is no room for a useful head, "..." and tail, so the text is only cut;
  // this also keeps `columns - 3` from going below zero.
  if (columns < 5) return FitColumns(text, columns);
  // The end tells adapters apart ("...A10KX3YZ-if00-port0"): it keeps two thirds.
  const std::size_t tail = (columns - 3) * 2 / 3;
  // With 20 columns, tail is 17 * 2 / 3 = 11 and head is 6, so 6 + 3 + 11 = 20.
  const std::size_t head = columns - 3 - tail;
  return FitColumns(text, head) + "..." + LastColumns(text, tail);
}

std::string WrapColumns(const std::string& text, std::size_t columns, const std::string& indent) {
  std::string out;
  std::size_t lineStart = 0;
  // Each '\n' line is wrapped on its own and the '\n' is kept; a trailing '\n' still gives a last,
  // empty line.
  while (lineStart <= text.size()) {
    const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
    const std::string_view line = std::string_view(text).substr(lineStart, lineEnd - lineStart);
    std::size_t used = 0;
    bool first = true;
    // Words are split at single spaces, so repeated spaces give empty words and keep their
    // spacing. The first word of a line is always placed, even when it is wider than `columns`.
    for (std::size_t at = 0; at <= line.size();) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      const std::string_view word = line.substr(at, end - at);
      const std::size_t width = Columns(word);
      if (first) {
        out += word;
        used = width;
        first = false;
      } else if (used + 1 + width <= columns) {
        out += ' ';
        out += word;
        used += 1 + width;
      } else {
        // A word that does not fit starts a new row after `indent`, whose width counts against the
        // row. With 10 columns and indent "  ", "aaaa bbbb cccc" becomes "aaaa bbbb" and "  cccc".
        out += '\n' + indent;
        out += word;
        used = Columns(indent) + width;
      }
      at = end + 1;
    }
    if (lineEnd == text.size()) break;
    out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

std::string Grouped(std::uintmax_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes before each digit that has a multiple of three digits after it: 1234567 has 7
    // digits, so commas go at 1 and 4, giving "1,234,567".
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

}  // namespace morvane
