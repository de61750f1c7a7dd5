// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/terminal_table.h"

#include <algorithm>
#include <string_view>

#include "cli/display_text.h"

namespace morvane {

namespace {

// Spaces between columns; Sum counts them after every column.
constexpr std::size_t GAP = 2;
// A line too narrow to read is taken as this wide: the terminal wraps it, whole.
constexpr std::size_t NARROWEST = 10;

// Start of the wrapped last column: widths {5, 8} give 5 + 2 + 8 + 2 = 17.
std::size_t Sum(const std::vector<std::size_t>& widths) {
  std::size_t sum = 0;
  for (const std::size_t w : widths) sum += w + GAP;
  return sum;
}

// The lines of `text` at most `width` columns each, broken at spaces; a word
// longer than a line (a path) stays whole on a line of its own, for copying.
std::vector<std::string> Lines(const std::string& text, std::size_t width) {
  // A width of 0 from callers with no room left becomes 10.
  width = std::max(width, NARROWEST);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Running once more after the last newline makes empty text one empty line.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view rest = std::string_view(text).substr(start, end - start);
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    std::string line;
    std::size_t used = 0;
    bool first = true;
    while (!rest.empty()) {
      // Two spaces in a row give an empty word, which keeps the extra space while it fits.
      const std::size_t space = std::min(rest.find(' '), rest.size());
      const std::string_view word = rest.substr(0, space);
      rest.remove_prefix(std::min(space + 1, rest.size()));
      const std::size_t columns = Columns(word);
      // A line's first word is taken whatever its width, so a long word is never split.
      if (first || used + 1 + columns <= width) {
        line += (first ? "" : " ") + std::string(word);
        used += (first ? 0 : 1) + columns;
        first = false;
        continue;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line = std::string(word);
      used = columns;
    }
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// A count of 0 or less, or no columns function, means unknown.
std::size_t TableWidth(const OutputStreams& streams) {
  const int columns = streams.columns != nullptr ? streams.columns() : 0;
  return columns > 0 ? static_cast<std::size_t>(columns) : DEFAULT_TERMINAL_WIDTH;
}

// Shorter rows leave later widths alone: rows {"ab", "c"} and {"xyz"} give {3, 1}.
std::vector<std::size_t> ColumnWidths(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Columns(row[i]));
  }
  return widths;
}

// Widths {10, 20} put the last column at 34, and 34 + 20 <= 80 fits.
bool TableFits(const std::vector<std::size_t>& widths, std::size_t width) {
  return Sum(widths) + LAST_COLUMN_LEAST <= width;
}

std::string TableRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                     const std::string& last, std::size_t width) {
  std::string row;
  std::size_t used = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t columns = Columns(cells[i]);
    const std::size_t cell = i < widths.size() ? widths[i] : columns;
    row += cells[i];
    row.append((columns < cell ? cell - columns : 0) + GAP, ' ');
    // A cell wider than its column gets only GAP after it and pushes `used` past Sum.
    used += std::max(columns, cell) + GAP;
  }
  // Under the last column's own start, even where a long cell pushed this row's start right.
  const std::size_t start = Sum(widths);
  // Width 80 with widths {10, 20} leaves 46; a row pushed past the width gets 0, raised to
  // NARROWEST.
  const std::vector<std::string> lines = Lines(last, width > used ? width - used : 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) row += '\n' + std::string(start, ' ');
    row += lines[i];
  }
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row + "\n";
}

std::string WrappedLines(const std::string& text, std::size_t width, const std::string& indent) {
  std::string out;
  // An indent as wide as the line leaves 0, raised to NARROWEST.
  const std::size_t room = width > Columns(indent) ? width - Columns(indent) : 0;
  for (const std::string& line : Lines(text, room)) out += indent + line + "\n";
  return out;
}

std::string RecordBlock(const std::string& head, const std::vector<std::string>& more, std::size_t width) {
  std::string block = WrappedLines(head, width, "");
  for (const std::string& text : more) {
    if (!text.empty()) block += WrappedLines(text, width, "  ");
  }
  return block;
}

}  // namespace morvane
