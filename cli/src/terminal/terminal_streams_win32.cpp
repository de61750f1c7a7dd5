// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's width, beside terminal_*.cpp.
#include <windows.h>

#include "cli/terminal.h"

namespace morvane {

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace morvane
