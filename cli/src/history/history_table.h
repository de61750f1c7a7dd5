// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// history's rows. For a pipe or a file, a header and one line a record (a
// message's line breaks shown as " | "), for grep; on a terminal wide
// enough, the same columns with the label, file and message wrapped under
// themselves; on a narrower one, a block a record. Every field is escaped.

#include <cstddef>
#include <string>

#include "base/json.h"

namespace morvane {

class HistoryTable {
 public:
  // `terminalWidth` 0: not a terminal.
  explicit HistoryTable(std::size_t terminalWidth);
  // The header, for the forms that have one; "" for blocks.
  std::string Header() const;
  // The record's row or block, each ending with a line break.
  std::string Row(const FlatJsonObject& line);

 private:
  enum class Form { Lines, Table, Blocks };
  Form form_;
  std::size_t width_;
  bool first_ = true;
};

}  // namespace morvane
