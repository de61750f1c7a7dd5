// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer's keys and commands: Esc, Enter, mnemonics, focus and the
// edits' key hooks, checked with small test dialogs over the real templates.
// Runs unchanged on every backend, driven through uitest.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/dialog_templates.h"
#include "resources/product.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "uitest/dialog_driver.h"
#include "uitest/probe_dialog.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using testing::ElementsAre;
using testing::IsEmpty;
using namespace uitest;

namespace {

// Control ids in DIALOG_REMOTE_KEYPAD: the tests below put the focus on these buttons and expect
// these ids back as commands.
constexpr int KEY_MUTE_BUTTON = 1089;
constexpr int KEY_1_BUTTON = 1100;
constexpr int KEY_7_BUTTON = 1106;

// One row of the Esc and close-box table. Each row runs a fresh ProbeDialog and expects IDCANCEL
// with exactly one OnCancel call.
struct CancelCase {
  const char* name;
  int templateId;
  int focusId;  // 0: leave the focus where the dialog put it
  // Copied onto the dialog before the run. False gives the guarded dialog, whose focused Cancel
  // button must still close on Esc, as the last row checks.
  bool enterPressesFocusedButton;
  bool closeBox;  // else Esc
};

TEST(DialogKeys, EscapeAndCloseBoxLeadToOnCancel) {
  const CancelCase cases[] = {
      {"Esc on the panel", DIALOG_CONTROL_PANEL, 0, true, false},
      {"close box of the panel", DIALOG_CONTROL_PANEL, 0, true, true},
      {"Esc on a radio", DIALOG_COMM_SETUP, 0, true, false},
      {"Esc on a guarded cancel button", DIALOG_READ, IDCANCEL, false, false},
  };
  // A new dialog for each row, so calls recorded in one row never leak into the next.
  for (const CancelCase& c : cases) {
    ProbeDialog dialog(c.templateId);
    dialog.enterPressesFocusedButton = c.enterPressesFocusedButton;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         // The focus is moved inside the run because the controls exist only while
                         // the window does.
                         if (c.focusId != 0) dialog.SetControlFocus(c.focusId);
                         // The close box and Esc must take the same route: ElementsAre below
                         // accepts OnCancel alone, with no OnOK and no second call.
                         c.closeBox ? ClickCloseBox(dialog) : PressKey(dialog, VK_ESCAPE);
                       }),
              IDCANCEL)
        << c.name;
    EXPECT_THAT(dialog.calls, ElementsAre("OnCancel")) << c.name;
  }
}

// commands lists every command id the dialog receives from the one key, in order, and calls lists
// the OnOK and OnCancel handlers it triggers. An empty pair means the key was used up without any
// command.
struct KeyCase {
  const char* name;
  int templateId;
  int focusId;  // 0: leave the focus where the dialog put it
  bool enterPressesFocusedButton;
  unsigned key;
  std::vector<int> commands;
  std::vector<std::string> calls;
};

// OK does nothing here, so each key's commands show alone.
TEST(DialogKeys, EnterPressesTheFocusedOrDefaultButtonElseOkAndMnemonicsPressTheirButton) {
  // In the mnemonic row, VK_LETTER_A + ('R' - 'A') is the key of R, because the letter's offset
  // from A picks the key. With the panel's first focus on 1106, R yields command 1108 and no
  // handler call.
  const KeyCase cases[] = {
      {"default button while a radio has the focus", DIALOG_COMM_SETUP, 0, true, VK_RETURN, {IDOK}, {"OnOK"}},
      {"focused push button wins over the default", DIALOG_COMM_SETUP, IDCANCEL, true, VK_RETURN, {IDCANCEL},
       {"OnCancel"}},
      {"focused button of a panel without default", DIALOG_CONTROL_PANEL, 0, true, VK_RETURN, {1106}, {}},
      {"focused Exit button", DIALOG_CONTROL_PANEL, IDCANCEL, true, VK_RETURN, {IDCANCEL}, {"OnCancel"}},
      {"no button at all: OK", DIALOG_CONNECT, 0, true, VK_RETURN, {IDOK}, {"OnOK"}},
      {"multi-line want-return edit keeps Enter", DIALOG_REMOTE_KEYPAD, 1076, true, VK_RETURN, {}, {}},
      {"bare mnemonic letter outside an edit", DIALOG_CONTROL_PANEL, 0, true, VK_LETTER_A + ('R' - 'A'), {1108}, {}},
  };
  for (const KeyCase& c : cases) {
    ProbeDialog dialog(c.templateId);
    // Keeps the dialog open after OnOK, so a row expecting {IDOK} still reaches the checks below
    // instead of ending the run there.
    dialog.okDoesNothing = true;
    dialog.enterPressesFocusedButton = c.enterPressesFocusedButton;
    RunModal(dialog, [&] {
      if (c.focusId != 0) {
        dialog.SetControlFocus(c.focusId);
        // Checked before the key so that a failing row shows whether the focus or the key handling
        // went wrong.
        EXPECT_EQ(FocusedId(dialog), c.focusId) << c.name;
      }
      PressKey(dialog, c.key);
      // Rows whose key cancels have already ended the run. Every other row is ended here, so
      // RunModal always returns.
      if (dialog.IsRunningModal()) dialog.EndDialog(ENDED_BY_TEST);
    });
    EXPECT_EQ(dialog.commands, c.commands) << c.name;
    EXPECT_EQ(dialog.calls, c.calls) << c.name;
  }
}

// Four cases cross the flag with the focused button. Enter on the mute button sends its id either
// way. Enter on IDCANCEL sends nothing and leaves the keypad open unless enterPressesFocusedButton
// is true.
TEST(DesktopEnter, PressesEveryFocusedButtonAndOnlyGuardedDialogsIgnoreItOnCancel) {
  struct Case {
    bool pressesCancel;
    int focusId;
    std::vector<int> commands;
    bool stillRunning;
  } const cases[] = {
      {false, KEY_MUTE_BUTTON, {KEY_MUTE_BUTTON}, true},
      {false, IDCANCEL, {}, true},
      {true, KEY_MUTE_BUTTON, {KEY_MUTE_BUTTON}, true},
      {true, IDCANCEL, {IDCANCEL}, false},
  };
  for (const Case& c : cases) {
    ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
    keypad.okDoesNothing = true;
    keypad.enterPressesFocusedButton = c.pressesCancel;
    bool running = false;
    RunModal(keypad, [&] {
      PressKeyOn(keypad, c.focusId, VK_RETURN);
      // Read before EndDialog, which would make IsRunningModal false and hide whether Enter itself
      // closed the keypad.
      running = keypad.IsRunningModal();
      if (running) keypad.EndDialog(ENDED_BY_TEST);
    });
    EXPECT_EQ(keypad.commands, c.commands) << c.focusId << " " << c.pressesCancel;
    EXPECT_EQ(running, c.stillRunning) << c.focusId << " " << c.pressesCancel;
  }
}

TEST(DesktopMnemonics, BareLetterPressesTheButtonWhenTheFocusIsOnAButtonNotInAnEdit) {
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  RunModal(panel, [&] {
    // The offset from 'A' to 'A' is zero, so the key is VK_LETTER_A itself.
    PressKeyOn(panel, 1108, VK_LETTER_A + ('A' - 'A'));  // "&About"
    PressKey(panel, VK_LETTER_A + ('Q' - 'A'));         // no such mnemonic
    panel.EndDialog(ENDED_BY_TEST);
  });
  // Only the A press produces a command, id 3. Q matches no mnemonic and adds nothing.
  EXPECT_THAT(panel.commands, ElementsAre(3));

  ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
  RunModal(keypad, [&] {
    PressKeyOn(keypad, 1076, VK_DIGIT_0 + 7);          // in the capture field: a key, not a mnemonic
    PressKeyOn(keypad, KEY_1_BUTTON, VK_DIGIT_0 + 7);  // "&7"
    // The numeric-pad 7 counts as the same mnemonic as the digit 7, so two KEY_7_BUTTON commands
    // arrive and none comes from the press in field 1076.
    PressKeyOn(keypad, KEY_1_BUTTON, VK_NUMPAD_0 + 7);
    keypad.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(keypad.commands, ElementsAre(KEY_7_BUTTON, KEY_7_BUTTON));
}

// Each static label carries a mnemonic, and the test expects the edit that follows it in the array
// to take the focus.
constexpr int IDC_NAME_FIELD = 2101;
constexpr int IDC_PORT_FIELD = 2102;
// Order matters here: a label's letter moves the focus to the control after it, so moving a label
// away from its edit changes where the focus lands.
constexpr ControlTemplate LABELLED_FIELDS_CONTROLS[] = {
    {NO_CONTROL_ID, ControlKind::StaticText, "&Name:", 7, 9, 30, 8, 0},
    {IDC_NAME_FIELD, ControlKind::Edit, "", 40, 7, 80, 12, CTL_TAB_STOP | CTL_BORDER | CTL_GROUP},
    {NO_CONTROL_ID, ControlKind::StaticText, "&Port:", 7, 26, 30, 8, 0},
    {IDC_PORT_FIELD, ControlKind::Edit, "", 40, 24, 80, 12, CTL_TAB_STOP | CTL_BORDER},
    {IDOK, ControlKind::DefaultPushButton, "&Start", 70, 44, 50, 14, CTL_TAB_STOP},
};
// ProbeDialog is given this template object directly rather than a template id.
constexpr DialogTemplate LABELLED_FIELDS = {
    991, "Fields", 127, 65, DLG_CAPTION | DLG_SYSTEM_MENU | DLG_MODAL_FRAME, "宋体", 9,
    std::span<const ControlTemplate>(LABELLED_FIELDS_CONTROLS)};

TEST(DesktopMnemonics, ALabelsLetterGivesTheFocusToTheFieldAfterIt) {
  ProbeDialog dialog(LABELLED_FIELDS);
  RunModal(dialog, [&] {
    // With the focus on the Start button, P is taken as the Port label's mnemonic.
    PressKeyOn(dialog, IDOK, VK_LETTER_A + ('P' - 'A'));
    EXPECT_EQ(FocusedId(dialog), IDC_PORT_FIELD);
    PressKeyOn(dialog, IDOK, VK_LETTER_A + ('N' - 'A'));
    EXPECT_EQ(FocusedId(dialog), IDC_NAME_FIELD);
    PressKey(dialog, VK_LETTER_A + ('P' - 'A'));  // typed into the field: no mnemonic there
    EXPECT_EQ(FocusedId(dialog), IDC_NAME_FIELD);
    dialog.EndDialog(ENDED_BY_TEST);
  });
  // A label's mnemonic only moves the focus and sends no command.
  EXPECT_THAT(dialog.commands, IsEmpty());
}

TEST(DialogKeys, FocusStartsOnTheFirstTabStopAndF1DoesNothing) {
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  RunModal(panel, [&] {
    // 1106 is the panel's first tab stop. The Enter and mnemonic rows above that leave the focus
    // alone rely on it.
    EXPECT_EQ(FocusedId(panel), 1106);
    // F1 must neither close the dialog nor send a command.
    PressKey(panel, VK_F1);
    EXPECT_TRUE(panel.IsRunningModal());
    panel.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(panel.commands, IsEmpty());
  ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
  RunModal(keypad, [&] {
    // On the keypad the first tab stop is the capture field 1076, which is why the Esc and Enter
    // tests that set no focus reach the edit.
    EXPECT_EQ(FocusedId(keypad), 1076);
    keypad.EndDialog(ENDED_BY_TEST);
  });
}

// An edit with key hooks, like a key-capturing field.
class HookedEdit : public Edit {
 public:
  void OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned flags) override {
    keyDowns.push_back({virtualKey, repeatCount, flags});
  }
  // Returning true for Enter and Esc claims them before the dialog sees them, so no button is
  // pressed and nothing is cancelled. Every other key returns false and goes on to the edit's own
  // processing and then to OnKeyDown.
  bool PreTranslateKeyDown(unsigned virtualKey) override {
    preTranslated.push_back(virtualKey);
    return virtualKey == VK_RETURN || virtualKey == VK_ESCAPE;
  }
  // The defaulted == lets ElementsAre compare recorded key downs field by field.
  struct KeyDown {
    unsigned key, repeat, flags;
    bool operator==(const KeyDown&) const = default;
  };
  std::vector<KeyDown> keyDowns;
  std::vector<unsigned> preTranslated;
};

class KeypadProbe : public ProbeDialog {
 public:
  KeypadProbe() : ProbeDialog(DIALOG_REMOTE_KEYPAD) {}
  // Binds the HookedEdit to control 1076 so that its hooks fire for the keypad's capture field.
  void DoDataExchange(DataExchange& exchange) override { exchange.Control(1076, edit); }
  HookedEdit edit;
};

TEST(DialogKeys, EditHooksSeeKeysBeforeTheDialogAndAfterTheirOwnProcessing) {
  KeypadProbe dialog;
  RunModal(dialog, [&] {
    PressKey(dialog, VK_ESCAPE);  // handled by the edit: the dialog stays open
    PressKey(dialog, VK_RETURN);  // handled by the edit: no button pressed
    EXPECT_TRUE(dialog.IsRunningModal());
    PressKey(dialog, VK_UP);
    // The true argument marks an auto-repeat. It reaches OnKeyDown as KEY_FLAG_REPEAT, with the
    // repeat count still 1.
    PressKey(dialog, VK_UP, true);
    PressKey(dialog, VK_NUMPAD_0 + 5);
    PressKey(dialog, VK_DIGIT_0 + 5);
    EXPECT_THAT(dialog.commands, IsEmpty());
    PressKeyOn(dialog, IDCANCEL, VK_ESCAPE);  // outside the edit Esc closes
  });
  using K = HookedEdit::KeyDown;
  // Every key pressed in the edit reaches PreTranslateKeyDown. The last two entries are the pad 5
  // and the digit 5 as raw codes. The final Esc, sent with the focus on IDCANCEL, never passes
  // through the edit.
  EXPECT_THAT(dialog.edit.preTranslated, ElementsAre(VK_ESCAPE, VK_RETURN, VK_UP, VK_UP, 0x65u, 0x35u));
  // Only the four keys the hook returned false for reach OnKeyDown.
  EXPECT_THAT(dialog.edit.keyDowns,
              ElementsAre(K{VK_UP, 1, 0}, K{VK_UP, 1, KEY_FLAG_REPEAT}, K{0x65, 1, 0}, K{0x35, 1, 0}));
  // Only the last Esc cancels.
  EXPECT_THAT(dialog.calls, ElementsAre("OnCancel"));
}

TEST(DialogKeys, EditWithoutHooksStillLetsEscapeCloseTheDialog) {
  // A plain Edit has no hooks, so Esc in field 1076 still ends the run with IDCANCEL.
  ProbeDialog dialog(DIALOG_REMOTE_KEYPAD);
  EXPECT_EQ(RunModal(dialog, [&] { PressKey(dialog, VK_ESCAPE); }), IDCANCEL);
}

TEST(DialogCommands, ButtonAndRadioClicksArriveWithTheirIds) {
  ProbeDialog dialog(DIALOG_REMOTE_KEYPAD);
  RunModal(dialog, [&] {
    EXPECT_TRUE(Click(dialog, 1106));  // "&7"
    EXPECT_TRUE(Click(dialog, 1071));  // "Com 2"
    EXPECT_TRUE(Click(dialog, 1071));  // again, although already checked
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  // Commands arrive in click order with duplicates kept, and the final IDCANCEL ends the run.
  EXPECT_THAT(dialog.commands, ElementsAre(1106, 1071, 1071, IDCANCEL));
}

}  // namespace

}  // namespace morvane
