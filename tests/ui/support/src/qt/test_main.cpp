// SPDX-License-Identifier: GPL-3.0-or-later
// gtest main for tests that run dialogs: Qt's offscreen platform (unless the
// caller chose one) and no desktop theme, whose native file dialog can hang a
// modal run. The dialogs' service record goes to the build tree, never to
// the developer's own (tests that look at it name a file of their own).

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("QT_QPA_PLATFORMTHEME");
  setenv("XDG_STATE_HOME", MORVANE_TEST_STATE_HOME, 1);
  unsetenv("MORVANE_RECORD");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
