// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tables for a terminal of a given width: rows in aligned columns whose last
// column wraps under itself, or, where the columns leave it too little room,
// one block per record. Nothing is cut: a value longer than its column
// pushes the rest of its row right, a word longer than a line (a path) stays
// whole on a line of its own. Cells come escaped (TerminalText).

#include <cstddef>
#include <string>
#include <vector>

#include "cli/output.h"

namespace morvane {

// The least room the last column of a table needs; less, and records go as blocks.
inline constexpr std::size_t LAST_COLUMN_LEAST = 20;
// A terminal whose width is unknown is taken to be this wide.
inline constexpr std::size_t DEFAULT_TERMINAL_WIDTH = 80;

// The width of the terminal the streams show, DEFAULT_TERMINAL_WIDTH when it is unknown.
std::size_t TableWidth(const OutputStreams& streams);
// The widths the columns of `rows` need: each its widest cell (in terminal columns).
std::vector<std::size_t> ColumnWidths(const std::vector<std::vector<std::string>>& rows);
// Whether columns of `widths` (two spaces apart) leave the last column LAST_COLUMN_LEAST of `width`.
bool TableFits(const std::vector<std::size_t>& widths, std::size_t width);
// One row: `cells` in their `widths`, then `last` (which may hold line breaks)
// wrapped under itself in what is left of `width`; ends with a line break.
std::string TableRow(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                     const std::string& last, std::size_t width);
// `text` (which may hold line breaks) in lines of at most `width` columns, each
// led by `indent`, broken at spaces; ends with a line break.
std::string WrappedLines(const std::string& text, std::size_t width, const std::string& indent);
// A record as a block: `head` wrapped to `width`, then each of `more` (empty
// ones left out) on lines of its own, indented by two spaces.
std::string RecordBlock(const std::string& head, const std::vector<std::string>& more, std::size_t width);

}  // namespace morvane
