// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program makes of its command line before any window exists, so
// --help and --version work without a display.

#include <optional>
#include <ostream>
#include <string>

namespace morvane {

inline constexpr int EXIT_COMMAND_LINE_OK = 0;
inline constexpr int EXIT_COMMAND_LINE_USAGE = 2;

// The window the program opens: the control panel unless told otherwise.
enum class StartWindow { ControlPanel, Bench, Record };

struct StartRequest {
  StartWindow window = StartWindow::ControlPanel;
  std::string recordFile;  // Record: the record to open; "" for the one the program writes
};

// --help (or -h) and --version print to `out` and give 0; --bench and
// --record [FILE] choose the window in `start`; any other argument that
// starts with '-' is refused on `err` with 2. Nothing is returned when a
// window is to open; words that are no options are ignored, as they always
// were, except the FILE of --record.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     StartRequest& start);

}  // namespace morvane
