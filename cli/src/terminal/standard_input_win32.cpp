// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input and output as the image's stream ("read -", "upgrade -"), beside terminal_*.cpp.
#include <windows.h>

#include <algorithm>
#include <string>

#include "base/system_text.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"

namespace morvane {

namespace {

// _isatty is true for every character device, NUL included (and under Wine
// for a redirected file): only a console has a console mode.
bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stream), &mode) != 0;
}

}  // namespace

bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool StandardOutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

InputRead ReadStandardInput(std::vector<std::uint8_t>& bytes, std::size_t limit, std::string& reason) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    reason = SystemErrorText(ERROR_INVALID_HANDLE);
    return InputRead::Failed;
  }
  bool pipe = ::GetFileType(input) == FILE_TYPE_PIPE;
  std::uint8_t buffer[65536];
  while (bytes.size() <= limit) {
    if (StopRequested()) return InputRead::Stopped;
    // A read from a silent pipe would not return for a stop: wait for its data here.
    if (pipe) {
      DWORD available = 0;
      if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) return InputRead::Complete;
        // A pipe that cannot be looked into is still read, without the stop check.
        pipe = false;
        continue;
      }
      if (available == 0) {
        ::Sleep(STOP_CHECK_MS);
        continue;
      }
    }
    const DWORD room = static_cast<DWORD>(std::min(sizeof buffer, limit + 1 - bytes.size()));
    DWORD n = 0;
    if (!::ReadFile(input, buffer, room, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return InputRead::Complete;
      reason = SystemErrorText(error);
      return InputRead::Failed;
    }
    if (n == 0) return InputRead::Complete;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return InputRead::Complete;
}

}  // namespace morvane
