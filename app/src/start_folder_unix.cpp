// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_folder.h"

namespace morvane {

// The desktop entry starts the program in the home folder: nothing to move.
void MoveToUsersFolderWhenStartedInstalled() {}

}  // namespace morvane
