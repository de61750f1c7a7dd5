// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "service/stop_request.h"

namespace morvane {

// Ctrl-C, SIGTERM, SIGHUP and SIGQUIT ask every running operation to stop: a read
// writes no file, an upgrade sends nothing more, and each port is closed on
// the way out. A second Ctrl-C ends the program at once.

void InstallStopHandlers();
// The program's exit code: an interrupted run ends with the code of the
// signal that stopped it (EXIT_HANGUP, EXIT_QUIT, EXIT_TERMINATED; Ctrl-C
// and a stop without a signal keep EXIT_INTERRUPTED).
int StopExitCode(int exitCode);

}  // namespace morvane
