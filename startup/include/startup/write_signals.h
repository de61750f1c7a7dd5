// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morvane {

// A write into a pipe whose reader has gone, or past the file-size limit,
// then fails with an error the program reports in its own words instead of
// ending the process (POSIX: SIGPIPE, SIGXFSZ). Called before anything is
// written: first thing in main() by the terminal programs, and by the Qt
// application's start-up in the desktop program. Windows raises no signal
// for a failed write, so there it does nothing and the Win32 start-up leaves
// it out.

void IgnoreWriteSignals();

}  // namespace morvane
