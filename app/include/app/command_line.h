// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program makes of its command line before any window exists, so
// --help and --version work without a display.

#include <optional>
#include <ostream>

namespace morvane {

inline constexpr int EXIT_COMMAND_LINE_OK = 0;
inline constexpr int EXIT_COMMAND_LINE_USAGE = 2;

// --help (or -h) and --version print to `out` and give 0; any other argument
// that starts with '-' is refused on `err` with 2. Nothing is returned when the
// control panel is to start; words that are no options are ignored, as they
// always were.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace morvane
