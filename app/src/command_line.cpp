// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "morvane_version.h"

namespace morvane {

namespace {

// --help and -h print this after the "morvane <version>" line.
constexpr std::string_view USAGE =
    "usage: morvane [--help] [--version] [--bench | --record [FILE]]\n"
    "Opens the control panel: choose the receiver's serial port and check it (Setup Comm), read its software\n"
    "into a ROM image file, upgrade it from one, or drive its menus (Keyboard Control).\n"
    "The chosen port is kept in Tovel.cfg in the working directory. MORVANE_COM<n> names the device for Com n.\n"
    "  --bench          open the service bench instead: one job on several ports, unit after unit\n"
    "  --record [FILE]  open the service record instead (FILE, or the record the program keeps)\n"
    "From a terminal or a script: morvane-cli. Manual: man morvane.\n";

// A command-line word as the terminal may show it: control bytes as \xNN.
std::string Printable(std::string_view text) {
  // A control byte such as 0x1B becomes the four characters \x1B, which together with the
  // terminator fill escaped[5]. Bytes from 0x80 up pass through unchanged, so UTF-8 words stay
  // readable.
  std::string shown;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += ch;
    }
  }
  return shown;
}

}  // namespace

// Returns an exit code when a word answers (help, version) or is refused. Returns nullopt when a
// window is to be opened, and only then is `start` written.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                     StartRequest& start) {
  // The words are taken in order, and the first that answers or is refused ends the reading.
  StartRequest chosen;
  bool windowChosen = false;
  // "morvane: <before>'<the word>'<after> (see morvane --help)"
  const auto refuse = [&](std::string_view before, std::string_view arg, std::string_view after) {
    err << "morvane: " << before << "'" << Printable(arg) << "'" << after << " (see morvane --help)\n";
    return EXIT_COMMAND_LINE_USAGE;
  };
  // Counting starts at 1, past the program's name. Words that do not begin with '-' and are not a
  // window's file are skipped.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out << "morvane " << MORVANE_VERSION << "\n" << USAGE;
      return EXIT_COMMAND_LINE_OK;
    }
    if (arg == "--version") {
      out << "morvane " << MORVANE_VERSION << "\n";
      return EXIT_COMMAND_LINE_OK;
    }
    const bool bench = arg == "--bench";
    const bool record = arg == "--record" || arg.rfind("--record=", 0) == 0;
    if (!bench && !record) {
      if (!arg.empty() && arg[0] == '-') {
        return refuse("unknown option ", arg, ": the program takes only --help, --version, --bench and --record");
      }
      continue;
    }
    const StartWindow window = bench ? StartWindow::Bench : StartWindow::Record;
    // Repeating the same window's option is accepted; only mixing --bench with --record is
    // refused.
    if (windowChosen && chosen.window != window) {
      return refuse("cannot use ", arg, " with the other window's option: --bench and --record open different "
                                        "windows, give one of them");
    }
    windowChosen = true;
    chosen.window = window;
    // Only "--record=..." is longer than 8, since "--bench" has 7 characters and "--record" has 8.
    // substr(9) drops "--record=". For example, "--record=log.db" gives "log.db", while a bare
    // "--record=" gives an empty name and is refused.
    if (arg.size() > 8) {
      chosen.recordFile = arg.substr(9);
      if (chosen.recordFile.empty()) {
        return refuse("", arg, " names no file: give the record's path, or --record alone for the record the "
                                  "program keeps");
      }
    } else if (record && i + 1 < argc && argv[i + 1][0] != '-') {
      chosen.recordFile = argv[++i];
    }
  }
  // A later --record without a file keeps the file an earlier one named.
  start = chosen;
  return std::nullopt;
}

}  // namespace morvane
