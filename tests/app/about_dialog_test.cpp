// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: caption, title line with four blanks, notice, icon, and the
// ways it closes.

#include <QFontMetrics>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/about_dialog.h"
#include "ui/qt_bridge.h"
#include "uitest/dialog_driver.h"

namespace morvane {

using namespace uitest;

namespace {

TEST(AboutDialog, ShowsTitleVersionNoticeAndIcon) {
  AboutDialog about;
  RunModal(about, [&] {
    EXPECT_EQ(about.Caption(), "About Morvane 1.0");
    EXPECT_EQ(Text(about, IDC_ABOUT_TITLE), "Morvane 1.0    version 1.0");
    EXPECT_EQ(Text(about, IDC_ABOUT_NOTICE), ABOUT_NOTICE);
    for (int id : {IDC_ABOUT_TITLE, IDC_ABOUT_NOTICE}) {
      QWidget* label = DialogAccess::Control(about, id);
      ASSERT_NE(label, nullptr);
      // Measures the label's text in the label's own font and compares it with the label's width,
      // so a title or notice that would wrap or be clipped fails here.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->property("text").toString()), label->width())
          << "does not fit on one line: " << Text(about, id);
    }
    EXPECT_EQ(FocusedId(about), IDOK);
    bool iconShown = false;
    for (QLabel* label : DialogAccess::Window(about)->findChildren<QLabel*>()) {
      // Each label holding a picture overwrites the flag, so the last such label decides: it
      // passes only when that picture starts left of the title label's x.
      if (!label->pixmap().isNull()) iconShown = label->geometry().x() < ControlRect(about, IDC_ABOUT_TITLE).x;
    }
    EXPECT_TRUE(iconShown);
    Click(about, IDOK);
  });
}

TEST(AboutDialog, OkEnterEscapeAndCloseBoxCloseIt) {
  // Each way has a name for the trace, an action the test expects to return true, and the result
  // code the modal run must give back.
  struct Way {
    const char* name;
    std::function<bool(Dialog&)> act;
    int result;
  };
  const std::vector<Way> ways = {
      {"OK", [](Dialog& d) { return Click(d, IDOK); }, IDOK},
      {"Enter", [](Dialog& d) { return PressKey(d, VK_RETURN); }, IDOK},
      {"Escape", [](Dialog& d) { return PressKey(d, VK_ESCAPE); }, IDCANCEL},
      {"CloseBox", [](Dialog& d) { return ClickCloseBox(d); }, IDCANCEL},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // A fresh dialog for each way, so every close acts on a dialog that is still open.
    AboutDialog about;
    // The modal run's return is the dialog's result: OK and Enter give IDOK, while Escape and the
    // close box give IDCANCEL.
    EXPECT_EQ(RunModal(about, [&] { EXPECT_TRUE(way.act(about)); }, 2000), way.result);
  }
}

}  // namespace

}  // namespace morvane
