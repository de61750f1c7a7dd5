// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <string>

#include "service/result_codes.h"

namespace morvane {

struct ExitCode {
  int code;
  const char* name;
  const char* meaning;  // as --help and the man page's EXIT STATUS give it
};

// Every exit code, in ascending order: --help is made from it, and the man page and README must agree.
inline constexpr std::array<ExitCode, 10> EXIT_CODE_TABLE = {{
    {EXIT_OK, "EXIT_OK", "success on every port"},
    {EXIT_RECEIVER, "EXIT_RECEIVER", "the receiver failed (no answer, another variant, a reply it may not send)"},
    {EXIT_PORT, "EXIT_PORT", "a port could not be opened"},
    {EXIT_FILE, "EXIT_FILE", "a file error (cannot be read or written, wrong size or signature, exists)"},
    {EXIT_USAGE, "EXIT_USAGE", "a usage error"},
    {EXIT_DIFFERENT, "EXIT_DIFFERENT", "verify, or an upgrade's verify: the receiver's software differs from the file"},
    {EXIT_HANGUP, "EXIT_HANGUP", "stopped because the terminal closed (SIGHUP), as on Ctrl-C"},
    {EXIT_INTERRUPTED, "EXIT_INTERRUPTED", "interrupted by Ctrl-C (nothing written, nothing more sent)"},
    {EXIT_QUIT, "EXIT_QUIT", "stopped by SIGQUIT, as on Ctrl-C"},
    {EXIT_TERMINATED, "EXIT_TERMINATED", "stopped by SIGTERM (kill), as on Ctrl-C"},
}};

// The help text's "Exit codes:" section, one line per row of the table that
// `returns` keeps (every row without it), and how several ports combine theirs.
std::string ExitCodesHelp(const std::function<bool(int code)>& returns = {}, bool severalPorts = true);

}  // namespace morvane
