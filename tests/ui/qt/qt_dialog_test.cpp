// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Qt backend shows: Esc without a command, the window's frame
// and placement as Qt keeps them, and the application's override cursor.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/dialog_templates.h"
#include "ui/dialog.h"
#include "ui/qt_bridge.h"
#include "ui/wait_cursor.h"
#include "uitest/dialog_driver.h"
#include "uitest/probe_dialog.h"

namespace morvane {

using namespace uitest;

namespace {

// Esc, in an edit or elsewhere, and the close box reach OnCancel directly,
// never as the cancel button's command.
TEST(DialogKeys, EscAndTheCloseBoxReachOnCancelWithoutACommand) {
  struct Case {
    int templateId;
    int focusId;  // 0: leave the focus where the dialog put it
    bool closeBox;
  } const cases[] = {{DIALOG_CONTROL_PANEL, 0, false},
                     {DIALOG_CONTROL_PANEL, 0, true},
                     {DIALOG_REMOTE_KEYPAD, IDCANCEL, false}};
  for (const Case& c : cases) {
    ProbeDialog dialog(c.templateId);
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         if (c.focusId != 0) dialog.SetControlFocus(c.focusId);
                         c.closeBox ? ClickCloseBox(dialog) : PressKey(dialog, VK_ESCAPE);
                       }),
              IDCANCEL);
    EXPECT_TRUE(dialog.commands.empty()) << c.templateId << " " << c.closeBox;
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"OnCancel"});
  }
}

TEST(DialogWindow, CaptionIconCentringAndSizeFromTheTemplate) {
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  RunModal(panel, [&] {
    panel.SetCaption("Morvane 1.0");
    panel.SetIcon(128, false);
    panel.SetIcon(128, true);
    panel.CenterWindow();
    EXPECT_EQ(panel.Caption(), "Morvane 1.0");
    QWidget* window = DialogAccess::Window(panel);
    EXPECT_FALSE(window->windowIcon().isNull());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(window->frameGeometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(window->frameGeometry().center().y(), screen.center().y(), 2);
    // The close box and minimise box come from the template's style.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    panel.EndDialog(ENDED_BY_TEST);
  });
  Dialog read(DIALOG_READ);
  RunModal(read, [&] {
    EXPECT_FALSE(DialogAccess::Window(read)->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    read.EndDialog(ENDED_BY_TEST);
  });
}

TEST(WaitCursor, ShowsTheWaitCursorUntilRestoredOnce) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    WaitCursor wait;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    wait.Restore();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    wait.Restore();
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace

}  // namespace morvane
