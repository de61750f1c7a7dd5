// SPDX-License-Identifier: GPL-3.0-or-later
// gtest main for the Win32 dialog layer: the common controls are registered
// as the program's start-up registers them. The dialogs' service record goes
// to the build tree (through Wine's Z: drive), never to the prefix's user.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <windows.h>
#include <commctrl.h>

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&classes);
  _putenv_s("LOCALAPPDATA", MORVANE_TEST_STATE_HOME);
  _putenv_s("MORVANE_RECORD", "");  // an empty value removes it
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
