// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer's rules, checked with small test dialogs over the real
// templates. Runs unchanged on every backend, driven through uitest.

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

// Checks the dialog layer's contract through the uitest helpers. Each test builds a ProbeDialog,
// or a small subclass over a real template, and runs it with RunModal. A body lambda drives
// clicks, keys, focus and timers while the window exists, and afterwards the test checks what the
// probe recorded in calls, commands and ticks. ScriptedPrompts records each message box raised
// while it lives, and an Application's main window decides dialog ownership. Each body ends its
// own run, by a click, a key or EndDialog(ENDED_BY_TEST). The keypad button ids named here serve
// the Enter and mnemonic tests.
constexpr int KEY_MUTE_BUTTON = 1089;
constexpr int KEY_1_BUTTON = 1100;
constexpr int KEY_7_BUTTON = 1106;

// When OnInit ends the dialog, RunModal skips the body and returns the 77 given to EndDialog. No
// window is shown or kept and no tick arrives, and the message raised during init is owned by the
// dialog while it is still invisible.
TEST(DialogModalRun, InitialisationThatEndsTheDialogNeverShowsItAndReturnsItsResult) {
  ScriptedPrompts prompts;
  ShowCounter counter;
  ProbeDialog dialog(DIALOG_READ);
  dialog.onInit = [](ProbeDialog& d) {
    d.MessageBox("open port3 error!");  // shown while the dialog is still invisible
    d.EndDialog(77);
  };
  // Set only if the body runs, so it proves the body was skipped.
  bool ranInside = false;
  EXPECT_EQ(RunModal(dialog, [&] { ranInside = true; }), 77);
  EXPECT_FALSE(ranInside);
  EXPECT_EQ(counter.Shown(), 0);
  EXPECT_THAT(dialog.ticks, IsEmpty());
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].owner, &dialog);
  EXPECT_FALSE(prompts.Messages()[0].ownerVisible);
  EXPECT_FALSE(dialog.HasWindow());
}

// The same object runs twice: its window exists only inside each run, and without a window Caption
// reads empty.
TEST(DialogModalRun, WindowExistsOnlyDuringTheRunAndARunCanBeRepeated) {
  ProbeDialog dialog(DIALOG_ABOUT);
  EXPECT_FALSE(dialog.HasWindow());
  for (int run = 0; run < 2; ++run) {
    bool inside = false;
    EXPECT_EQ(RunModal(dialog, [&] {
                inside = true;
                EXPECT_TRUE(dialog.HasWindow());
                EXPECT_TRUE(IsWindowShown(dialog));
                EXPECT_EQ(dialog.Caption(), "About");
                Click(dialog, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.Caption(), "");
  }
}

// Ids with no template make DoModal return -1 at once; two different ids are tried.
TEST(DialogModalRun, UnknownTemplateFailsWithoutAWindow) {
  for (int templateId : {999, 4242}) {
    ProbeDialog dialog(templateId);
    EXPECT_EQ(dialog.DoModal(), -1) << templateId;
  }
}

// One way of cancelling per row; enterPressesFocusedButton is copied onto the probe before the
// run.
struct CancelCase {
  const char* name;
  int templateId;
  int focusId;  // 0: leave the focus where the dialog put it
  bool enterPressesFocusedButton;
  bool closeBox;  // else Esc
};

// Every row must return IDCANCEL and record OnCancel as the only call, even when the focus sits on
// a cancel button whose Enter is guarded.
TEST(DialogKeys, EscapeAndCloseBoxLeadToOnCancel) {
  const CancelCase cases[] = {
      {"Esc on the panel", DIALOG_CONTROL_PANEL, 0, true, false},
      {"close box of the panel", DIALOG_CONTROL_PANEL, 0, true, true},
      {"Esc on a radio", DIALOG_COMM_SETUP, 0, true, false},
      {"Esc on a guarded cancel button", DIALOG_READ, IDCANCEL, false, false},
  };
  for (const CancelCase& c : cases) {
    ProbeDialog dialog(c.templateId);
    dialog.enterPressesFocusedButton = c.enterPressesFocusedButton;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         // Moving the focus first makes the row test Esc from that control rather
                         // than from the initial focus.
                         if (c.focusId != 0) dialog.SetControlFocus(c.focusId);
                         c.closeBox ? ClickCloseBox(dialog) : PressKey(dialog, VK_ESCAPE);
                       }),
              IDCANCEL)
        << c.name;
    // ElementsAre requires OnCancel exactly once and nothing else, so no route reaches OnCancel
    // twice or calls OnOK.
    EXPECT_THAT(dialog.calls, ElementsAre("OnCancel")) << c.name;
  }
}

// commands and calls are the exact expected sequences; empty vectors mean the key must produce
// nothing.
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
  // The rows trace the Enter order: a focused push button, else the default button, else IDOK. The
  // panel row records command 1106 with no call, since 1106 is its first tab stop. Focus on the
  // keypad's edit 1076 yields nothing. The last row builds the letter R from VK_LETTER_A and
  // expects command 1108.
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
    dialog.okDoesNothing = true;
    dialog.enterPressesFocusedButton = c.enterPressesFocusedButton;
    RunModal(dialog, [&] {
      if (c.focusId != 0) {
        dialog.SetControlFocus(c.focusId);
        // Confirms that the focus really moved, so a row cannot pass by relying on the dialog's
        // own initial focus.
        EXPECT_EQ(FocusedId(dialog), c.focusId) << c.name;
      }
      PressKey(dialog, c.key);
      // Keys that ended the dialog leave nothing to end; any other key leaves it running, so it is
      // ended here and RunModal can return.
      if (dialog.IsRunningModal()) dialog.EndDialog(ENDED_BY_TEST);
    });
    EXPECT_EQ(dialog.commands, c.commands) << c.name;
    EXPECT_EQ(dialog.calls, c.calls) << c.name;
  }
}

// On the keypad, Enter on a focused key button always sends its command. On the focused cancel
// button it does nothing unless enterPressesFocusedButton is set; then it sends IDCANCEL and ends
// the run.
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
      // Sampled before the forced EndDialog, so it shows whether Enter itself ended the run.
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
    PressKeyOn(panel, 1108, VK_LETTER_A + ('A' - 'A'));  // "&About"
    PressKey(panel, VK_LETTER_A + ('Q' - 'A'));         // no such mnemonic
    panel.EndDialog(ENDED_BY_TEST);
  });
  // Only the About mnemonic counts: 'A' with focus on 1108 sends command 3, and 'Q' matches
  // nothing.
  EXPECT_THAT(panel.commands, ElementsAre(3));

  ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
  RunModal(keypad, [&] {
    PressKeyOn(keypad, 1076, VK_DIGIT_0 + 7);          // in the capture field: a key, not a mnemonic
    PressKeyOn(keypad, KEY_1_BUTTON, VK_DIGIT_0 + 7);  // "&7"
    PressKeyOn(keypad, KEY_1_BUTTON, VK_NUMPAD_0 + 7);
    keypad.EndDialog(ENDED_BY_TEST);
  });
  // Two entries: the digit-row and numpad 7 both match the "&7" mnemonic, while the 7 pressed in
  // the edit adds none.
  EXPECT_THAT(keypad.commands, ElementsAre(KEY_7_BUTTON, KEY_7_BUTTON));
}

// The first tab stop takes the focus, 1106 on the panel and edit 1076 on the keypad; F1 neither
// sends a command nor ends the dialog.
TEST(DialogKeys, FocusStartsOnTheFirstTabStopAndF1DoesNothing) {
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  RunModal(panel, [&] {
    EXPECT_EQ(FocusedId(panel), 1106);
    PressKey(panel, VK_F1);
    EXPECT_TRUE(panel.IsRunningModal());
    panel.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(panel.commands, IsEmpty());
  ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
  RunModal(keypad, [&] {
    EXPECT_EQ(FocusedId(keypad), 1076);
    keypad.EndDialog(ENDED_BY_TEST);
  });
}

// An edit with key hooks, like a key-capturing field.
class HookedEdit : public Edit {
 public:
  // Records each key the edit processed, with its repeat count and flags, in arrival order.
  void OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned flags) override {
    keyDowns.push_back({virtualKey, repeatCount, flags});
  }
  // Sees every key first. Returning true for Enter and Esc claims them, so the dialog neither
  // presses a button nor cancels, and they never reach OnKeyDown.
  bool PreTranslateKeyDown(unsigned virtualKey) override {
    preTranslated.push_back(virtualKey);
    return virtualKey == VK_RETURN || virtualKey == VK_ESCAPE;
  }
  // The defaulted equality lets ElementsAre compare whole records.
  struct KeyDown {
    unsigned key, repeat, flags;
    bool operator==(const KeyDown&) const = default;
  };
  std::vector<KeyDown> keyDowns;
  std::vector<unsigned> preTranslated;
};

// Binds HookedEdit to control 1076 through data exchange, so its hooks see the keys pressed in
// that field.
class KeypadProbe : public ProbeDialog {
 public:
  KeypadProbe() : ProbeDialog(DIALOG_REMOTE_KEYPAD) {}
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
    // The third argument marks the press as a repeat, which arrives as KEY_FLAG_REPEAT in flags.
    PressKey(dialog, VK_UP, true);
    PressKey(dialog, VK_NUMPAD_0 + 5);
    PressKey(dialog, VK_DIGIT_0 + 5);
    EXPECT_THAT(dialog.commands, IsEmpty());
    PressKeyOn(dialog, IDCANCEL, VK_ESCAPE);  // outside the edit Esc closes
  });
  using K = HookedEdit::KeyDown;
  // Every key pressed while the edit had the focus was pre-translated, in order; the numpad 5 and
  // digit 5 show up as 0x65 and 0x35. The final Esc went to IDCANCEL and never reached the edit.
  EXPECT_THAT(dialog.edit.preTranslated, ElementsAre(VK_ESCAPE, VK_RETURN, VK_UP, VK_UP, 0x65u, 0x35u));
  EXPECT_THAT(dialog.edit.keyDowns,
              ElementsAre(K{VK_UP, 1, 0}, K{VK_UP, 1, KEY_FLAG_REPEAT}, K{0x65, 1, 0}, K{0x35, 1, 0}));
  // The single OnCancel comes from the Esc on IDCANCEL; the Esc the edit claimed added none.
  EXPECT_THAT(dialog.calls, ElementsAre("OnCancel"));
}

// Without hooks the edit does not claim Esc, so the run ends with IDCANCEL.
TEST(DialogKeys, EditWithoutHooksStillLetsEscapeCloseTheDialog) {
  ProbeDialog dialog(DIALOG_REMOTE_KEYPAD);
  EXPECT_EQ(RunModal(dialog, [&] { PressKey(dialog, VK_ESCAPE); }), IDCANCEL);
}

// Each click reports its control id, even on a radio that is already checked, so 1071 appears
// twice.
TEST(DialogCommands, ButtonAndRadioClicksArriveWithTheirIds) {
  ProbeDialog dialog(DIALOG_REMOTE_KEYPAD);
  RunModal(dialog, [&] {
    EXPECT_TRUE(Click(dialog, 1106));  // "&7"
    EXPECT_TRUE(Click(dialog, 1071));  // "Com 2"
    EXPECT_TRUE(Click(dialog, 1071));  // again, although already checked
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  EXPECT_THAT(dialog.commands, ElementsAre(1106, 1071, 1071, IDCANCEL));
}

// index is written into radioIndex; checked lists the expected state of the four radio ids in the
// order shown.
struct RadioCase {
  int templateId;
  int index;
  std::vector<bool> checked;  // 1070, 1071, 1074, 1075
};

// Reads the four radios in a fixed order so that the result compares directly with
// RadioCase::checked.
std::vector<bool> RadiosChecked(const Dialog& dialog) {
  std::vector<bool> checked;
  for (int id : {1070, 1071, 1074, 1075}) checked.push_back(IsChecked(dialog, id));
  return checked;
}

// An index counts radios from radioFirstId, so 0 to 3 map to 1070, 1071, 1074 and 1075, and index
// 2 checks 1074. An index outside the group, such as -1, 4 or 7, clears them all. On the keypad,
// index 4 finds key buttons rather than radios.
TEST(DataExchangeRadio, TowardsTheControlsChecksTheIndexAndClearsTheOthers) {
  const RadioCase cases[] = {
      {DIALOG_COMM_SETUP, 0, {true, false, false, false}},
      {DIALOG_COMM_SETUP, 2, {false, false, true, false}},
      {DIALOG_COMM_SETUP, 3, {false, false, false, true}},
      {DIALOG_COMM_SETUP, -1, {false, false, false, false}},
      {DIALOG_COMM_SETUP, 4, {false, false, false, false}},
      {DIALOG_COMM_SETUP, 7, {false, false, false, false}},
      {DIALOG_REMOTE_KEYPAD, 3, {false, false, false, true}},
      {DIALOG_REMOTE_KEYPAD, 4, {false, false, false, false}},  // key buttons are no radio buttons
  };
  for (const RadioCase& c : cases) {
    ProbeDialog dialog(c.templateId);
    dialog.radioFirstId = 1070;
    RunModal(dialog, [&] {
      dialog.radioIndex = 1;
      dialog.UpdateData(false);  // something checked before, so clearing shows
      dialog.radioIndex = c.index;
      dialog.UpdateData(false);
      EXPECT_EQ(RadiosChecked(dialog), c.checked) << c.templateId << " index " << c.index;
      dialog.UpdateData(true);
      // Round trip: a checked index reads back as itself and a cleared group as -1. For example, 7
      // checks nothing and reads -1.
      EXPECT_EQ(dialog.radioIndex, (c.index >= 0 && c.index <= 3) ? c.index : -1);
      dialog.EndDialog(ENDED_BY_TEST);
    });
  }
}

// radioIndex set before the run is already on the controls when the body starts, so initialisation
// exchanges towards the controls.
TEST(DataExchangeRadio, InitialisationExchangesTowardsTheControls) {
  ProbeDialog dialog(DIALOG_COMM_SETUP);
  dialog.radioFirstId = 1070;
  dialog.radioIndex = 2;
  RunModal(dialog, [&] {
    EXPECT_EQ(RadiosChecked(dialog), (std::vector<bool>{false, false, true, false}));
    dialog.EndDialog(ENDED_BY_TEST);
  });
}

TEST(DataExchangeRadio, FromTheControlsGivesTheClickedIndexOrMinusOne) {
  ProbeDialog dialog(DIALOG_COMM_SETUP);
  dialog.radioFirstId = 1070;
  dialog.radioIndex = -1;
  RunModal(dialog, [&] {
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.radioIndex, -1);  // nothing checked at the start
    Click(dialog, 1074);
    dialog.UpdateData(true);
    EXPECT_EQ(dialog.radioIndex, 2);
    Click(dialog, 1070);
    EXPECT_FALSE(IsChecked(dialog, 1074));  // one group: a click clears the others
    Click(dialog, IDOK);  // base OnOK exchanges from the controls once more
  });
  // This 0 comes from the exchange in OnOK after 1070 was clicked; no explicit UpdateData followed
  // that click.
  EXPECT_EQ(dialog.radioIndex, 0);
}

// Without a window, SetTimer returns false. Killing an id that was never started, or one already
// killed, changes nothing. Timer 2, restarted at 1 ms, ticks within the 100 ms of events, while
// timer 1 was killed, so every tick is 2.
TEST(DialogTimers, RestartKillAndRunningIds) {
  ProbeDialog dialog(DIALOG_READ);
  EXPECT_FALSE(dialog.SetTimer(1, 50));  // no window yet
  RunModal(dialog, [&] {
    dialog.KillTimer(5);  // never started: harmless
    EXPECT_TRUE(dialog.SetTimer(2, 60000));
    EXPECT_TRUE(dialog.SetTimer(1, 60000));
    // Started in the order 2 then 1, yet listed as 1, 2.
    EXPECT_THAT(dialog.RunningTimers(), ElementsAre(1, 2));
    EXPECT_TRUE(dialog.SetTimer(2, 1));  // restarts with the new period
    dialog.KillTimer(1);
    dialog.KillTimer(1);
    EXPECT_FALSE(dialog.IsTimerRunning(1));
    EXPECT_TRUE(dialog.IsTimerRunning(2));
    ProcessEventsFor(100);
    dialog.KillTimer(2);
    dialog.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_FALSE(dialog.ticks.empty());
  EXPECT_THAT(dialog.ticks, testing::Each(2));
  EXPECT_THAT(dialog.RunningTimers(), IsEmpty());
  EXPECT_FALSE(dialog.SetTimer(1, 50));  // no window any more
}

// EndDialog hides the window before RunModal returns, and no timer is left after the run.
TEST(DialogTimers, TimersDieWithTheWindowWhichEndDialogHidesAtOnce) {
  ProbeDialog dialog(DIALOG_READ);
  RunModal(dialog, [&] {
    dialog.SetTimer(1, 60000);
    EXPECT_TRUE(dialog.IsVisible());
    dialog.EndDialog(ENDED_BY_TEST);
    EXPECT_FALSE(dialog.IsVisible());
  });
  EXPECT_FALSE(dialog.IsTimerRunning(1));
  EXPECT_THAT(dialog.RunningTimers(), IsEmpty());
}

// The failure order of the operation dialogs: a tick ends the dialog and shows
// a message. Whether the timers were stopped first decides whether ticks keep
// arriving while the message box's nested loop runs.
TEST(DialogTimers, TicksKeepArrivingWhileAMessageBoxIsOpenUnlessKilledFirst) {
  for (bool killFirst : {false, true}) {
    ScriptedPrompts prompts;
    prompts.KeepMessagesOpenFor(150);
    ProbeDialog dialog(DIALOG_READ);
    int ticksDuringMessage = 0;
    bool inMessage = false;
    // The first tick ends the dialog and opens a message that stays open for 150 ms. Later ticks
    // are only counted, which happens only while timer 1 is still alive.
    dialog.onTimer = [&](ProbeDialog& d, int) {
      if (inMessage) {
        ++ticksDuringMessage;
        return;
      }
      if (killFirst) d.KillTimer(1);
      d.EndDialog(IDCANCEL);
      inMessage = true;
      d.MessageBox("no answer2！");
      inMessage = false;
    };
    EXPECT_EQ(RunModal(dialog, [&] { dialog.SetTimer(1, 5); }), IDCANCEL);
    ASSERT_EQ(prompts.Messages().size(), 1u) << killFirst;
    const MessageRecord& m = prompts.Messages()[0];
    EXPECT_EQ(m.text, "no answer2！");
    // The caption is supplied by the layer, not by the MessageBox call.
    EXPECT_EQ(m.caption, "Morvane 1.0");
    EXPECT_FALSE(m.ownerVisible);  // EndDialog hid the window at once
    if (killFirst) {
      EXPECT_THAT(m.ownerTimers, IsEmpty());
      EXPECT_EQ(ticksDuringMessage, 0);
    } else {
      EXPECT_THAT(m.ownerTimers, ElementsAre(1));
      // A 5 ms timer could tick about 30 times in 150 ms; at least 3 leaves room for slow
      // backends.
      EXPECT_GE(ticksDuringMessage, 3);
    }
  }
}

// The program's own message box, up over the dialog: its timers keep
// ticking, and a user reads the caption and the text as given, with OK only.
TEST(DialogMessageBox, ShowsCaptionAndTextWithOnlyOkWhileTheOwnersTimersTick) {
  ProbeDialog dialog(DIALOG_CONNECT);
  int ticksDuringBox = 0;
  bool boxShown = false;
  MessageBoxView seen;
  // The first tick opens the box, then kills the timer and ends the dialog once the box returns.
  // Later ticks run inside the box's nested loop, inspect it and close it on the third tick that
  // finds it shown.
  dialog.onTimer = [&](ProbeDialog& d, int id) {
    EXPECT_EQ(id, 1);
    if (!boxShown) {
      boxShown = true;
      d.MessageBox("no answer！\r\nsecond line");  // the timer keeps running on purpose
      d.KillTimer(1);
      d.EndDialog(ENDED_BY_TEST);
      return;
    }
    const MessageBoxView view = MessageBoxOver(d);
    // Ticks before the box appears are not counted, and seen is captured only once.
    if (!view.shown || ++ticksDuringBox < 3) return;
    if (!seen.shown) seen = view;
    CloseMessageBoxOver(d);
  };
  EXPECT_EQ(RunModal(dialog, [&] { dialog.SetTimer(1, 10); }), ENDED_BY_TEST);
  EXPECT_GE(ticksDuringBox, 3);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, PRODUCT_TITLE);
  // The shown text has \r\n turned into \n; the box has one OK button and no icon.
  EXPECT_EQ(seen.text, "no answer！\nsecond line");
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.okButton);
  EXPECT_FALSE(seen.icon);
}

// An empty subclass, so an Application can be created for the test.
class TestApp : public Application {};

TEST(DialogOwners, OwnerlessDialogIsOwnedByTheMainWindowUnlessTheActiveOneHasNoWindow) {
  ScriptedPrompts prompts;
  TestApp app;
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  ProbeDialog about(DIALOG_ABOUT);
  ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
  // The explicit owner about must win over the main window.
  ProbeDialog explicitChild(DIALOG_CONNECT, &about);
  app.SetMainWindow(&panel);
  bool checkedAbout = false;
  bool checkedKeypad = false;
  RunModal(panel, [&] {
    EXPECT_TRUE(StandsAlone(panel));  // the main window itself has no owner
    RunModal(about, [&] {
      EXPECT_TRUE(IsOwnedByWindowOf(about, panel));
      EXPECT_TRUE(IsBlockedByModal(panel));
      RunModal(explicitChild, [&] {
        EXPECT_TRUE(IsOwnedByWindowOf(explicitChild, about));
        explicitChild.EndDialog(ENDED_BY_TEST);
      });
      checkedAbout = true;
      Click(about, IDOK);
    });
    // With the panel hidden and the keypad made the active main window, the keypad is its own main
    // window and runs with no owner.
    panel.SetVisible(false);
    app.SetActiveMainWindow(&keypad);
    EXPECT_EQ(app.MainWindow(), &keypad);
    RunModal(keypad, [&] {
      EXPECT_TRUE(StandsAlone(keypad));
      checkedKeypad = true;
      Click(keypad, IDCANCEL);
    });
    // The active main window is reset before the panel is shown again; Esc then ends the outer
    // run.
    app.SetActiveMainWindow(nullptr);
    panel.SetVisible(true);
    EXPECT_TRUE(IsWindowShown(panel));
    PressKey(panel, VK_ESCAPE);
  });
  EXPECT_TRUE(checkedAbout);
  EXPECT_TRUE(checkedKeypad);
}

// Activation is an event of the platform: waited for, a second at most.
bool BecomesActive(const Dialog& dialog) {
  // Polls in 10 ms steps, up to 100 of them (1000 ms), and returns the final state, so an
  // activation in the last step still counts.
  for (int waited = 0; waited < 1000 && !IsActive(dialog); waited += 10) ProcessEventsFor(10);
  return IsActive(dialog);
}

// Whether the child runs visibly or ends inside OnInitDialog, the owner is active again and its
// focus returns to 1108.
TEST(DesktopActivation, OwnerIsActiveAgainWithItsFocusHoweverAChildRunEnds) {
  for (bool endedAtInit : {false, true}) {
    ProbeDialog panel(DIALOG_CONTROL_PANEL);
    bool ownerActive = false;
    int focusAfter = -1;
    RunModal(panel, [&] {
      panel.SetControlFocus(1108);
      ProbeDialog child(endedAtInit ? DIALOG_READ : DIALOG_ABOUT, &panel);
      if (endedAtInit) {
        // Ended by its OnInitDialog, before it is ever shown.
        child.focusFirst = false;
        child.onInit = [](ProbeDialog& d) { d.EndDialog(IDCANCEL); };
      }
      // For a child ended at init this body never runs, as in the first test.
      RunModal(child, [&] { child.EndDialog(IDCANCEL); });
      ownerActive = BecomesActive(panel);
      focusAfter = FocusedId(panel);
      panel.EndDialog(ENDED_BY_TEST);
    });
    EXPECT_TRUE(ownerActive) << endedAtInit;
    EXPECT_EQ(focusAfter, 1108) << endedAtInit;
  }
}

TEST(DialogControls, WrappersActWhileTheWindowExistsAndAreHarmlessAfter) {
  class UpgradeProbe : public ProbeDialog {
   public:
    UpgradeProbe() : ProbeDialog(DIALOG_UPGRADE) {}
    void DoDataExchange(DataExchange& exchange) override {
      exchange.Control(IDCANCEL, cancel);
      exchange.Control(1093, warning);
      exchange.Control(1057, bar);
      exchange.Control(1087, blocks);
    }
    Button cancel;
    StaticText warning;
    ProgressBar bar;
    Edit blocks;
  } dialog;
  RunModal(dialog, [&] {
    // Edit 1087 is disabled yet still accepts SetText; SetPos(140) reads back as 100, so the bar's
    // position stops at 100.
    EXPECT_TRUE(dialog.bar.IsAttached());
    EXPECT_FALSE(dialog.warning.IsVisible());
    EXPECT_FALSE(IsEnabled(dialog, 1087));
    EXPECT_FALSE(dialog.blocks.IsEnabled());
    dialog.blocks.SetText("3/256 blocks");
    EXPECT_EQ(dialog.blocks.Text(), "3/256 blocks");
    dialog.bar.SetPos(50);
    EXPECT_EQ(dialog.bar.Pos(), 50);
    dialog.bar.Repaint();
    dialog.bar.SetPos(140);
    EXPECT_EQ(dialog.bar.Pos(), 100);
    dialog.cancel.SetText("Close");
    dialog.warning.Show(true);
    EXPECT_TRUE(dialog.warning.IsVisible());
    dialog.InvalidateWindow();
    EXPECT_EQ(Text(dialog, 1087), "3/256 blocks");
    EXPECT_EQ(Text(dialog, IDCANCEL), "Close");
    EXPECT_TRUE(IsShown(dialog, 1093));
    EXPECT_EQ(ProgressPos(dialog, 1057), 100);
    dialog.EndDialog(ENDED_BY_TEST);
  });
  // After the run the wrappers are detached: setters do nothing, Pos reads 0, Text is empty and
  // the warning is not visible.
  dialog.bar.SetPos(10);
  dialog.blocks.SetText("x");
  EXPECT_FALSE(dialog.bar.IsAttached());
  EXPECT_EQ(dialog.bar.Pos(), 0);
  EXPECT_EQ(dialog.blocks.Text(), "");
  EXPECT_FALSE(dialog.warning.IsVisible());
}

TEST(DialogControls, MultiLineEditKeepsCrLfLinesAndGroupBoxTakesText) {
  ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
  const std::string help = "Set the Focus on me！\r\nAnd then Press the key as follow：\r\n\r\nKEY 'Up'    equal 'CH up' key\r\n";
  RunModal(keypad, [&] {
    keypad.SetControlText(1076, help);
    // The CRLF pairs come back unchanged, both through the dialog and through the driver.
    EXPECT_EQ(keypad.ControlText(1076), help);
    EXPECT_EQ(Text(keypad, 1076), help);
    keypad.EndDialog(ENDED_BY_TEST);
  });
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  RunModal(panel, [&] {
    panel.SetControlText(1111, "Morvane 1.0 Control Panel");
    EXPECT_EQ(Text(panel, 1111), "Morvane 1.0 Control Panel");
    // A button's text keeps its & mnemonic marker.
    EXPECT_EQ(Text(panel, 1106), "&Setup Comm");
    panel.EndDialog(ENDED_BY_TEST);
  });
}

constexpr int FIRST_RADIO = 1070;

class TipDialog : public Dialog {
 public:
  explicit TipDialog(std::string tip) : Dialog(DIALOG_COMM_SETUP), text(std::move(tip)) {}
  void DoDataExchange(DataExchange& exchange) override { exchange.Control(FIRST_RADIO, radio); }
  // The base runs first, then the tooltip goes on the radio bound to FIRST_RADIO.
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    radio.SetToolTip(text);
    return true;
  }
  Button radio;
  std::string text;
};

// Each tip must read back byte for byte: newlines, markup characters, quotes and the empty string.
TEST(ControlToolTip, ShowsTheTextAsGivenLineBreaksAndMarkupCharactersIncluded) {
  const std::string tips[] = {"/dev/ttyUSB0 - FT232R USB UART",
                              "/dev/ttyS0 - 16550A UART\nin use by minicom (pid 7)",
                              "<b>Adapter</b> & Co. \"A\" 'B'", "no serial port！", ""};
  for (const std::string& tip : tips) {
    TipDialog dialog(tip);
    RunModal(dialog, [&] {
      EXPECT_EQ(ToolTip(dialog, FIRST_RADIO), tip);
      dialog.EndDialog(IDCANCEL);
    });
  }
}

TEST(ControlToolTip, IsSetReplacedAndRemovedPerControl) {
  struct Probe : ProbeDialog {
    Probe() : ProbeDialog(DIALOG_COMM_SETUP) {}
    void DoDataExchange(DataExchange& exchange) override {
      exchange.Control(1070, com1);
      exchange.Control(1071, com2);
    }
    Button com1;
    Button com2;
  } dialog;
  std::vector<std::string> seen;
  RunModal(dialog, [&] {
    dialog.com1.SetToolTip("COM1\nin use by NAME (pid 7)");
    dialog.com2.SetToolTip("no serial port！");
    seen.push_back(ToolTip(dialog, 1070));
    seen.push_back(ToolTip(dialog, 1071));
    dialog.com2.SetToolTip("COM2");
    seen.push_back(ToolTip(dialog, 1071));
    dialog.com1.SetToolTip("");
    seen.push_back(ToolTip(dialog, 1070));
    dialog.EndDialog(ENDED_BY_TEST);
  });
  // Replacing com2's tip leaves com1's untouched, and an empty tip reads back empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"COM1\nin use by NAME (pid 7)", "no serial port！", "COM2", ""}));
  // There is no window after the run, so this call must change nothing and must not fail.
  dialog.com1.SetToolTip("no window: nothing happens");
}

}  // namespace

}  // namespace morvane
