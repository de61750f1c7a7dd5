// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder the program works in, "Tovel.cfg" with it, is the one it is
// started in. One case is moved: on Windows, a program started in the very
// folder the installer put it in (the Start-menu shortcut does so) works in
// the Documents folder of the user who starts it, as that folder is shared
// by every user and a standard user may not write in it. The installer
// records its folder under HKLM\Software\Morvane (InstallFolder); a program
// unpacked from the zip is never moved. Elsewhere nothing is moved: the
// desktop entry starts the program in the home folder.
// Called once, before anything reads the working folder.

namespace morvane {

void MoveToUsersFolderWhenStartedInstalled();

}  // namespace morvane
