// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One flat JSON object on one line, its members in the order they are added,
// strings written as JsonString writes them. Every JSON line the
// program prints or records is made with it:
//   JsonLine().Text("event", "port").Number("com", 1).Line()  ==  {"event":"port","com":1}\n

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view value);
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  JsonLine& Number(std::string_view key, T value) {
    return Member(key, std::to_string(value));
  }
  // A number with `decimals` places after the point: 1.250
  JsonLine& Decimal(std::string_view key, double value, int decimals);
  JsonLine& Bool(std::string_view key, bool value) { return Member(key, value ? "true" : "false"); }
  // A member whose value is JSON already: an object or an array made elsewhere.
  JsonLine& Json(std::string_view key, std::string_view json) { return Member(key, json); }

  // The object so far, without its closing brace: more members may be added to the text.
  const std::string& Open() const { return text; }
  std::string Object() const { return text + "}"; }
  // The object and its newline.
  std::string Line() const { return text + "}\n"; }

 private:
  JsonLine& Member(std::string_view key, std::string_view json);
  std::string text = "{";
};

}  // namespace morvane
