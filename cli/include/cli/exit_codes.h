// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morvane {

// The exit codes of morvane-cli, as documented in --help and the man page.

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_RECEIVER = 1;     // the receiver failed: no answer, another variant, a refused reply
inline constexpr int EXIT_PORT = 2;         // a port could not be opened
inline constexpr int EXIT_FILE = 3;         // a file could not be read, written or was refused
inline constexpr int EXIT_USAGE = 4;        // the command line was wrong
inline constexpr int EXIT_DIFFERENT = 5;    // verify: the receiver holds other software than the file
inline constexpr int EXIT_INTERRUPTED = 130;  // Ctrl-C or SIGTERM, the shell's code for SIGINT
inline constexpr int EXIT_HANGUP = 129;       // the terminal closed (SIGHUP), the shell's code for it

// The help text's table of the codes above.
inline constexpr const char* EXIT_CODES_HELP =
    "Exit codes:\n"
    "  0    success on every port\n"
    "  1    the receiver failed (no answer, another variant, a reply it may not send)\n"
    "  2    a port could not be opened\n"
    "  3    a file error (cannot be read or written, wrong size or signature, exists)\n"
    "  4    a usage error\n"
    "  5    verify: the receiver's software differs from the file\n"
    "  129  stopped because the terminal closed (SIGHUP), as on Ctrl-C\n"
    "  130  interrupted by Ctrl-C (nothing written, nothing more sent)\n"
    "With several ports, the code of the first port (in -p order) that failed.\n";

}  // namespace morvane
