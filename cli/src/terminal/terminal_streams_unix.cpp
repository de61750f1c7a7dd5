// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's width and the mode of the standard streams, beside terminal_*.cpp.
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/terminal.h"

namespace morvane {

int TerminalColumns() {
  // Standard error's terminal, or standard output's for a table while errors go to a file.
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void UseBinaryStandardStreams() {}

}  // namespace morvane
