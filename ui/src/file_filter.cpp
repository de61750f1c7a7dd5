// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_filter.h"

namespace morvane {

// Splits on every '|' and then pairs the parts. For example, "a|*.a||" splits into the parts "a",
// "*.a" and "", which gives the single entry {"a", "*.a"}.
std::vector<FileFilterEntry> SplitFilterString(const std::string& filter) {
  std::vector<std::string> parts;
  std::string current;
  for (char ch : filter) {
    if (ch == '|') {
      parts.push_back(current);
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.empty()) parts.push_back(current);
  std::vector<FileFilterEntry> entries;
  // The i + 1 bound drops an odd last part. An empty description, such as the "" produced by "||",
  // stops the pairing even if more parts follow.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    entries.push_back(FileFilterEntry{parts[i], parts[i + 1]});
  }
  return entries;
}

}  // namespace morvane
