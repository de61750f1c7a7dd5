// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "start_up.h"
#include "window_internal.h"

namespace morvane {

namespace {

// The program's name for its one line: the last part of argv[0].
std::string g_programName = "morvane";

[[noreturn]] void NoDisplay() {
  std::fprintf(stderr, "%s: no display to show its windows on: set DISPLAY, or run it on the desktop\n",
               g_programName.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
bool Unset(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr || value[0] == '\0';
}
#endif

QtMessageHandler g_toolkitHandler = nullptr;

// While the Qt application is made: the platform plugin's complaints about a
// display it cannot reach ("could not connect to display", "Reinstalling the
// application may fix this problem", then an abort) become the one line above.
void StartingMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) NoDisplay();
  const bool platform = context.category != nullptr && std::strncmp(context.category, "qt.qpa.", 7) == 0;
  if (platform) return;
  if (g_toolkitHandler != nullptr) {
    g_toolkitHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
  }
}

}  // namespace

int RunApplication(int argc, char** argv, Application& app) {
  IgnoreWriteSignals();
  if (argc > 0 && argv[0] != nullptr) {
    const std::string name = argv[0];
    g_programName = name.substr(name.find_last_of('/') + 1);
  }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // No display at all: said before the toolkit looks for one.
  if (Unset("QT_QPA_PLATFORM") && Unset("DISPLAY") && Unset("WAYLAND_DISPLAY")) NoDisplay();
#endif
  g_toolkitHandler = qInstallMessageHandler(StartingMessages);
  QApplication qt(argc, argv);
  qInstallMessageHandler(g_toolkitHandler);
  // The program's windows are dialogs whose runs end by themselves; Qt must
  // not end the process when one of them closes.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(ProgramIcon());
  app.InitInstance();
  return 0;
}

}  // namespace morvane
