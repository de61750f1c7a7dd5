// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morvane {

// Called first thing in main() by every program: a write into a pipe whose
// reader has gone, or past the file-size limit, then fails with an error the
// program reports in its own words instead of ending the process (POSIX:
// SIGPIPE, SIGXFSZ; nothing to do on Windows).

void IgnoreWriteSignals();

}  // namespace morvane
