// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <optional>

#include "app/command_line.h"
#include "app/globals.h"
#include "app/start_folder.h"
#include "link/port_release.h"
#include "ui/application.h"

using namespace morvane;

int main(int argc, char** argv) {
  // Answered before the toolkit starts, so they need no display.
  StartRequest start;
  if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv, std::cout, std::cerr, start)) return *exitCode;
  g_app.SetStart(start);
  // Killed with a dialog's port open, the program still leaves the port as it found it.
  ReleasePortsOnStopSignals();
  // Installed on Windows, the program starts in the user's own Documents.
  MoveToUsersFolderWhenStartedInstalled();
  // Only the program name reaches the toolkit: its own options are not the program's.
  return RunApplication(argc > 0 ? 1 : 0, argv, g_app);
}
