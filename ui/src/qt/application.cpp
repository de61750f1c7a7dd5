// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application.h"

#include <QApplication>

#include "start_up.h"
#include "window_internal.h"

namespace morvane {

int RunApplication(int argc, char** argv, Application& app) {
  IgnoreWriteSignals();
  QApplication qt(argc, argv);
  // The program's windows are dialogs whose runs end by themselves; Qt must
  // not end the process when one of them closes.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ProgramIcon());
  app.InitInstance();
  return 0;
}

}  // namespace morvane
