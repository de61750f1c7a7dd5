// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and the program's run on Win32.

#include "win32_internal.h"

#include "ui/application.h"

namespace morvane {

int RunApplication(int, char**, Application& app) {
  // The progress bar's and tooltips' window classes live in the common controls.
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&classes);
  app.InitInstance();
  return 0;
}

}  // namespace morvane
