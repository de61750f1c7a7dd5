// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "app/start_folder.h"
#include "morvane_version.h"
#include "ui/application.h"

using namespace morvane;

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("morvane %s\n", MORVANE_VERSION);
    return 0;
  }
  MoveToUsersFolderWhenStartedInstalled();
  // The program takes no options: only the program name reaches the toolkit.
  return RunApplication(argc > 0 ? 1 : 0, argv, g_app);
}
