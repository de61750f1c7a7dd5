// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/json_line.h"

#include <cstdio>

#include "base/json.h"

namespace morvane {

JsonLine& JsonLine::Member(std::string_view key, std::string_view json) {
  // text is just "{" until the first member is added, so a comma goes before every member but the
  // first.
  if (text.size() > 1) text += ',';
  text += JsonString(key);
  text += ':';
  text += json;
  return *this;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  return Member(key, JsonString(value));
}

JsonLine& JsonLine::Decimal(std::string_view key, double value, int decimals) {
  char number[64];
  // %.*f rounds to `decimals` places: 1.25 with 3 gives 1.250, and 2.0 with 0 gives 2, with no
  // point.
  std::snprintf(number, sizeof number, "%.*f", decimals, value);
  return Member(key, number);
}

}  // namespace morvane
