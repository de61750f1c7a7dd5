// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/json.h"

#include <cstdint>
#include <cstdio>

#include "base/utf8.h"

namespace morvane {

namespace {

// Encodes one code point as one to four UTF-8 bytes, picked by its size: U+00E9 is below 0x800, so
// it gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Either case counts as a hex digit; any other byte gives -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `text_` left to right from `at_`. Every reader first skips spaces, tabs and carriage
// returns, so a trailing \r passes. A newline is not skipped, and inside a string literal nothing
// is skipped.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
  }
  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }
  char Peek() {
    SkipSpace();
    return at_ < text_.size() ? text_[at_] : '\0';
  }

  // A string literal, decoded; \udcXX gives the byte XX back.
  bool String(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // A raw control byte inside a literal fails it; such bytes must come escaped.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xDC80 && code <= 0xDCFF) {
            out += static_cast<char>(code & 0xFF);
          } else if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return false;
            at_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
          } else {
            AppendUtf8(out, code);
          }
          break;
        }
        default: return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  // A number, true, false or null, as written.
  bool Scalar(std::string& out) {
    SkipSpace();
    // Takes the longest run of digits, signs, points and lower-case letters, then checks that run.
    // true, false and null pass as words. Anything else must start with '-' or a digit and hold no
    // lower-case letter but e: 1.5e3 passes, 12abc fails.
    const std::size_t start = at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      const bool part = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' ||
                        (c >= 'a' && c <= 'z');
      if (!part) break;
      ++at_;
    }
    out.assign(text_.substr(start, at_ - start));
    if (out.empty()) return false;
    if (out == "true" || out == "false" || out == "null") return true;
    const char first = out[0];
    return (first == '-' || (first >= '0' && first <= '9')) &&
           out.find_first_of("abcdfghijklmnopqrstuvwxyz") == std::string::npos;
  }

 private:
  // Reads exactly four hex digits into `code`, moving `at_` past each one read. It fails when
  // fewer than four bytes remain.
  bool Hex4(std::uint32_t& code) {
    if (at_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(text_[at_++]);
      if (digit < 0) return false;
      code = code << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  char escaped[8];
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\udc%02x", byte);
      out += escaped;
      ++at;
      continue;
    }
    // A character of two to four bytes is copied unescaped.
    if (length > 1) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    ++at;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

bool FlatJsonObject::Parse(std::string_view line) {
  // count_, not members_.size(), says how many members this line holds. The JsonMember strings
  // from earlier lines stay allocated and are overwritten, so scanning many lines allocates
  // little.
  count_ = 0;
  Scanner scan(line);
  if (!scan.Take('{')) return false;
  // An empty object is whole only when nothing but skipped space follows it.
  if (scan.Take('}')) return scan.AtEnd();
  do {
    if (count_ == members_.size()) members_.emplace_back();
    JsonMember& member = members_[count_];
    if (!scan.String(member.key) || !scan.Take(':')) return false;
    // The value's first byte after space picks the reader: a quote means a string, anything else a
    // scalar.
    member.isString = scan.Peek() == '"';
    if (!(member.isString ? scan.String(member.value) : scan.Scalar(member.value))) return false;
    // count_ grows only once a member is complete, so after a failed parse Find sees just the
    // members read before the failure.
    ++count_;
  } while (scan.Take(','));
  // Only spaces, tabs or \r may follow the closing brace; anything else fails, a second object
  // included.
  return scan.Take('}') && scan.AtEnd();
}

const JsonMember* FlatJsonObject::Find(std::string_view key) const {
  // A linear search up to count_; when a key appears twice, the first one is found.
  for (std::size_t i = 0; i < count_; ++i) {
    if (members_[i].key == key) return &members_[i];
  }
  return nullptr;
}

}  // namespace morvane
