// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How an operation on one port ended: the terminal program's exit codes, and
// the codes a window's slot reports by.

namespace morvane {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_RECEIVER = 1;
inline constexpr int EXIT_PORT = 2;
inline constexpr int EXIT_FILE = 3;
inline constexpr int EXIT_USAGE = 4;
inline constexpr int EXIT_DIFFERENT = 5;
// A stop by a signal ends with the shell's code for it, 128 + the signal's number.
inline constexpr int EXIT_HANGUP = 129;       // SIGHUP
inline constexpr int EXIT_INTERRUPTED = 130;  // SIGINT
inline constexpr int EXIT_QUIT = 131;         // SIGQUIT
inline constexpr int EXIT_TERMINATED = 143;   // SIGTERM

}  // namespace morvane
