// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The placeholders of the file names and labels a person gives: {port} the
// port's name as a file name takes it, {n} the unit's number on its port
// (1, 2, ...), {time} the time a unit started. One meaning each, in file
// names and labels alike.

#include <string>
#include <string_view>

namespace morvane {

inline constexpr std::string_view PORT_PLACEHOLDER = "{port}";
inline constexpr std::string_view UNIT_PLACEHOLDER = "{n}";
inline constexpr std::string_view TIME_PLACEHOLDER = "{time}";

inline bool HasPlaceholder(std::string_view text, std::string_view placeholder) {
  return text.find(placeholder) != std::string_view::npos;
}

// Each `placeholder` in `text` replaced by `value`; a placeholder that
// `value` itself holds is not replaced again.
inline void FillPlaceholder(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace morvane
