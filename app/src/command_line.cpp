// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "morvane_version.h"

namespace morvane {

namespace {

constexpr std::string_view USAGE =
    "usage: morvane [--help] [--version]\n"
    "Opens the control panel: choose the receiver's serial port and check it (Setup Comm), read its software\n"
    "into a ROM image file, upgrade it from one, or drive its menus (Keyboard Control).\n"
    "The chosen port is kept in Tovel.cfg in the working directory. MORVANE_COM<n> names the device for Com n.\n"
    "From a terminal or a script: morvane-cli. Manual: man morvane.\n";

// A command-line word as the terminal may show it: control bytes as \xNN.
std::string Printable(std::string_view text) {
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

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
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
    if (!arg.empty() && arg[0] == '-') {
      err << "morvane: unknown option '" << Printable(arg)
          << "': the program takes only --help and --version (see morvane --help)\n";
      return EXIT_COMMAND_LINE_USAGE;
    }
  }
  return std::nullopt;
}

}  // namespace morvane
