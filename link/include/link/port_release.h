// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ports left as they were found also when a signal ends the program: without
// this, a program killed with a port open leaves the line's settings and, on
// a pseudo-terminal, the exclusive flag behind, and the next opener finds the
// port busy.

namespace morvane {

// Puts back the line settings and clears the exclusive flag of every port
// this process has open. Safe in a signal handler; the ports stay open.
void ReleaseOpenPortsNow();

// SIGINT, SIGTERM, SIGHUP and SIGQUIT release the open ports, then end the
// program as the signal would have. For a program that has no clean stop of
// its own (the control panel). Nothing to do on Windows, which releases a
// port with its handle.
void ReleasePortsOnStopSignals();

}  // namespace morvane
