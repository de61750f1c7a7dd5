// SPDX-License-Identifier: GPL-3.0-or-later
// What a keyboard user meets on a Qt desktop: system keys, the radio role and
// static texts that cover what lies under them.

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "resources/dialog_templates.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/qt_bridge.h"
#include "ui/virtual_keys.h"
#include "uitest/dialog_driver.h"
#include "uitest/probe_dialog.h"

namespace morvane {

using testing::ElementsAre;
using testing::IsEmpty;
using namespace uitest;

namespace {

// A dialog that records each command id before passing it on and ignores OK. A test can choose
// whether Enter presses the focused button and which Edit is bound to control 1076.
class Recorder : public Dialog {
 public:
  explicit Recorder(int templateId, bool enterPressesCancel = true, Dialog* owner = nullptr)
      : Dialog(templateId, owner), pressesCancel(enterPressesCancel) {}
  // Left empty so that an OK reaching the dialog never ends it.
  void OnOK() override {}
  void OnCommand(int id) override {
    commands.push_back(id);
    Dialog::OnCommand(id);
  }
  bool EnterPressesFocusedButton() const override { return pressesCancel; }
  // Control 1076 is bound only when a test has set edit, so keys sent to that control reach the
  // KeyLog.
  void DoDataExchange(DataExchange& exchange) override {
    if (edit) exchange.Control(1076, *edit);
  }

  bool pressesCancel;
  Edit* edit = nullptr;
  std::vector<int> commands;
};

// An Edit that logs each virtual key it receives, both in the pre-translate hook and in OnKeyDown.
class KeyLog : public Edit {
 public:
  void OnKeyDown(unsigned virtualKey, unsigned, unsigned) override { keyDowns.push_back(virtualKey); }
  bool PreTranslateKeyDown(unsigned virtualKey) override {
    preTranslated.push_back(virtualKey);
    // Returning false lets every key go on to OnKeyDown, which is why both logs in the test must
    // come out equal.
    return false;
  }
  std::vector<unsigned> keyDowns;
  std::vector<unsigned> preTranslated;
};

// A key press as the platform delivers it, with the physical key's code.
void SendNativeKey(QWidget* target, int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode, const QString& text) {
  // The Qt key, modifiers and text depend on layout and Shift, while the scan code names the
  // physical key. A release follows so that the widget sees a whole key press.
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, scanCode, 0, 0, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, scanCode, 0, 0, text);
  QApplication::sendEvent(target, &release);
}

}  // namespace

TEST(DesktopKeys, EditSeesTopRowDigitsByTheirKeyAndNeverKeysPressedWithAlt) {
  Recorder keypad(DIALOG_REMOTE_KEYPAD);
  KeyLog log;
  keypad.edit = &log;
  RunModal(keypad, [&] {
    QWidget* field = DialogAccess::Control(keypad, 1076);
    // Scan code 14 is used here for the 5 key and 19 for the 0 key, whatever character the layout
    // makes of them.
    SendNativeKey(field, Qt::Key_Percent, Qt::ShiftModifier, 14, QStringLiteral("%"));   // Shift+5
    SendNativeKey(field, Qt::Key_ParenLeft, Qt::NoModifier, 14, QStringLiteral("("));    // 5 on a French layout
    SendNativeKey(field, Qt::Key_Agrave, Qt::NoModifier, 19, QString(QChar(0xE0)));      // 0 on a French layout
    SendNativeKey(field, Qt::Key_5, Qt::KeypadModifier, 84, QStringLiteral("5"));        // keypad 5
    // The three Alt presses must reach neither the edit nor the dialog as a command.
    SendNativeKey(field, Qt::Key_Up, Qt::AltModifier, 111, QString());                   // Alt+Up
    SendNativeKey(field, Qt::Key_5, Qt::AltModifier, 14, QStringLiteral("5"));           // Alt+5
    SendNativeKey(field, Qt::Key_Return, Qt::AltModifier, 36, QStringLiteral("\r"));     // Alt+Enter
    // Alt+Enter in particular must not have ended the dialog.
    EXPECT_TRUE(keypad.IsRunningModal());
    keypad.EndDialog(ENDED_BY_TEST);
  });
  // 0x35 is the 5 key, 0x30 the 0 key and 0x65 keypad 5. The first three came from top-row presses
  // and were mapped by physical key, not by the character they typed.
  EXPECT_THAT(log.keyDowns, ElementsAre(0x35u, 0x35u, 0x30u, 0x65u));
  EXPECT_THAT(log.preTranslated, ElementsAre(0x35u, 0x35u, 0x30u, 0x65u));
  EXPECT_THAT(keypad.commands, IsEmpty());
}

TEST(DesktopAccessibility, ComButtonsAreRadioButtons) {
  for (int templateId : {DIALOG_COMM_SETUP, DIALOG_REMOTE_KEYPAD}) {
    Recorder dialog(templateId);
    RunModal(dialog, [&] {
      // These four ids exist in both templates, and each must report the radio-button role to
      // assistive tools.
      for (int id : {1070, 1071, 1074, 1075}) {
        QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(DialogAccess::Control(dialog, id));
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->role(), QAccessible::RadioButton) << templateId << " " << id;
      }
      dialog.EndDialog(ENDED_BY_TEST);
    });
  }
}

TEST(DesktopStatics, RebootWarningCoversTheProgressBarAndShowsItsWholeText) {
  Recorder upgrade(DIALOG_UPGRADE);
  RunModal(upgrade, [&] {
    auto* warning = qobject_cast<QLabel*>(DialogAccess::Control(upgrade, 1093));
    ASSERT_NE(warning, nullptr);
    // An auto-filled background is what lets the label hide whatever lies under it.
    EXPECT_TRUE(warning->autoFillBackground());
    const QRect inside = warning->contentsRect();
    const QFontMetrics metrics(warning->font());
    // Word-wrapped bounding box of the label's text inside its contents, using its own alignment.
    // If it spills outside the contents, part of the text is cut off.
    const QRect needed = metrics.boundingRect(inside, static_cast<int>(warning->alignment()) | Qt::TextWordWrap,
                                              warning->text());
    EXPECT_TRUE(inside.contains(needed)) << needed.width() << "x" << needed.height() << " in " << inside.width()
                                         << "x" << inside.height();
    upgrade.EndDialog(ENDED_BY_TEST);
  });
}

}  // namespace morvane
