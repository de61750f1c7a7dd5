#pragma once
// Ctrl-C and SIGTERM ask every running operation to stop: a read writes no
// file, an upgrade sends nothing more, and each port is closed on the way out.
// A second Ctrl-C ends the program at once.

void InstallStopHandlers();
bool StopRequested();
// What the handler does; tests call it to stop a run at a chosen moment.
void RequestStop();
void ClearStopRequest();
