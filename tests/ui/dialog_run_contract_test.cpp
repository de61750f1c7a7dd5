// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer's modal runs, timers, message boxes, owners and activation,
// checked with small test dialogs over the real templates. Runs unchanged on
// every backend, driven through uitest.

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

TEST(DialogModalRun, InitialisationThatEndsTheDialogNeverShowsItAndReturnsItsResult) {
  ScriptedPrompts prompts;
  ShowCounter counter;
  ProbeDialog dialog(DIALOG_READ);
  dialog.onInit = [](ProbeDialog& d) {
    d.MessageBox("open port3 error!");  // shown while the dialog is still invisible
    d.EndDialog(77);
  };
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

TEST(DialogModalRun, UnknownTemplateFailsWithoutAWindow) {
  for (int templateId : {999, 4242}) {
    ProbeDialog dialog(templateId);
    EXPECT_EQ(dialog.DoModal(), -1) << templateId;
  }
}

TEST(DialogTimers, RestartKillAndRunningIds) {
  ProbeDialog dialog(DIALOG_READ);
  EXPECT_FALSE(dialog.SetTimer(1, 50));  // no window yet
  RunModal(dialog, [&] {
    dialog.KillTimer(5);  // never started: harmless
    EXPECT_TRUE(dialog.SetTimer(2, 60000));
    EXPECT_TRUE(dialog.SetTimer(1, 60000));
    EXPECT_THAT(dialog.RunningTimers(), ElementsAre(1, 2));
    EXPECT_TRUE(dialog.SetTimer(2, 1));  // restarts with the new period
    dialog.KillTimer(1);
    dialog.KillTimer(1);
    EXPECT_FALSE(dialog.IsTimerRunning(1));
    EXPECT_TRUE(dialog.IsTimerRunning(2));
    EXPECT_TRUE(ProcessEventsUntil([&] { return dialog.ticks.size() >= 3; }));
    dialog.KillTimer(2);
    dialog.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_FALSE(dialog.ticks.empty());
  EXPECT_THAT(dialog.ticks, testing::Each(2));
  EXPECT_THAT(dialog.RunningTimers(), IsEmpty());
  EXPECT_FALSE(dialog.SetTimer(1, 50));  // no window any more
}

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
    EXPECT_EQ(m.caption, "Morvane 1.0");
    EXPECT_FALSE(m.ownerVisible);  // EndDialog hid the window at once
    if (killFirst) {
      EXPECT_THAT(m.ownerTimers, IsEmpty());
      EXPECT_EQ(ticksDuringMessage, 0);
    } else {
      EXPECT_THAT(m.ownerTimers, ElementsAre(1));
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
    if (!view.shown || ++ticksDuringBox < 3) return;
    if (!seen.shown) seen = view;
    CloseMessageBoxOver(d);
  };
  EXPECT_EQ(RunModal(dialog, [&] { dialog.SetTimer(1, 10); }), ENDED_BY_TEST);
  EXPECT_GE(ticksDuringBox, 3);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, PRODUCT_TITLE);
  EXPECT_EQ(seen.text, "no answer！\nsecond line");
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.okButton);
  EXPECT_FALSE(seen.icon);
}

class TestApp : public Application {};

TEST(DialogOwners, OwnerlessDialogIsOwnedByTheMainWindowUnlessTheActiveOneHasNoWindow) {
  ScriptedPrompts prompts;
  TestApp app;
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  ProbeDialog about(DIALOG_ABOUT);
  ProbeDialog keypad(DIALOG_REMOTE_KEYPAD);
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
    panel.SetVisible(false);
    app.SetActiveMainWindow(&keypad);
    EXPECT_EQ(app.MainWindow(), &keypad);
    RunModal(keypad, [&] {
      EXPECT_TRUE(StandsAlone(keypad));
      checkedKeypad = true;
      Click(keypad, IDCANCEL);
    });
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
  return ProcessEventsUntil([&] { return IsActive(dialog); }, 1000);
}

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
      RunModal(child, [&] { child.EndDialog(IDCANCEL); });
      ownerActive = BecomesActive(panel);
      focusAfter = FocusedId(panel);
      panel.EndDialog(ENDED_BY_TEST);
    });
    EXPECT_TRUE(ownerActive) << endedAtInit;
    EXPECT_EQ(focusAfter, 1108) << endedAtInit;
  }
}

}  // namespace

}  // namespace morvane
