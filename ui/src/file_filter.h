// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file dialogs' filter string, "description|patterns|...||", split into
// its entries; each backend turns them into its own filter form.

#include <string>
#include <vector>

namespace morvane {

struct FileFilterEntry {
  std::string description;
  std::string patterns;  // as written: "*.bin" or "*.a;*.b"
};

// Entries in order; an empty description ends the list.
std::vector<FileFilterEntry> SplitFilterString(const std::string& filter);

}  // namespace morvane
