// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text on its way to a terminal, a pipe or a JSON line. Names from outside
// (ports, files, processes, USB product strings) may hold escape codes or
// bytes that are no UTF-8: every sink passes its text through one of the
// escapers here, and the bars measure and cut text in terminal columns,
// between characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"  // JsonString, for the JSON output
#include "service/escaped_text.h"  // TerminalText, TerminalLines


namespace morvane {

// The columns `text` takes on a terminal: East Asian wide and full-width
// characters (the receiver's "！") take two.
std::size_t Columns(std::string_view text);
// The longest start of `text` that fits `columns`, cut between characters.
std::string FitColumns(const std::string& text, std::size_t columns);
// `text` in at most `columns` columns, its middle given up for "...", cut between characters.
std::string ShortenMiddle(const std::string& text, std::size_t columns);
// `text` broken at spaces into rows of at most `columns` columns, rows
// after the first led by `indent`; a word longer than a row stays whole.
std::string WrapColumns(const std::string& text, std::size_t columns, const std::string& indent = "");

// "1,048,576": a number of bytes or blocks with its thousands marked.
std::string Grouped(std::uintmax_t value);

}  // namespace morvane
