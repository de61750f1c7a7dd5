// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON as the programs print it and the record keeps it: string literals, and a
// reader for the flat objects the record holds (strings, numbers, true, false,
// null; no nesting), fast enough to scan a million lines.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

// A JSON string literal: quotes, backslash escapes and \u00XX for control
// bytes; valid UTF-8 passes, each byte that is not is written \udcXX.
std::string JsonString(std::string_view text);

// One member of a flat object: its key and its value, strings decoded.
struct JsonMember {
  std::string key;
  std::string value;
  bool isString = false;
};

class FlatJsonObject {
 public:
  // Whether `line` is one whole flat object and nothing else.
  bool Parse(std::string_view line);
  // The member's value; nullptr when there is none.
  const JsonMember* Find(std::string_view key) const;

 private:
  std::vector<JsonMember> members_;
  std::size_t count_ = 0;  // members_ is reused from line to line
};

}  // namespace morvane
