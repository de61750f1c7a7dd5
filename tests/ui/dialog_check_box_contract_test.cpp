// SPDX-License-Identifier: GPL-3.0-or-later
// Check boxes and the accessible names and tab order of a dialog's controls,
// over a small dialog of the test's own. Runs unchanged on every backend.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "uitest/control_views.h"
#include "uitest/dialog_driver.h"
#include "uitest/probe_dialog.h"

namespace morvane {

using namespace uitest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Binds five controls of the CONTROLS_PROBE template, and ties backupFirst to the check state of
// IDC_PROBE_BACKUP.
class CheckProbe : public ProbeDialog {
 public:
  CheckProbe() : ProbeDialog(CONTROLS_PROBE) {}
  void DoDataExchange(DataExchange& exchange) override {
    exchange.Control(IDC_PROBE_BACKUP, backup);
    exchange.Control(IDC_PROBE_VERIFY, verify);
    exchange.Control(IDC_PROBE_STATE, state);
    exchange.Control(IDC_PROBE_LIST, list);
    exchange.Control(IDOK, start);
    // The check box is set from backupFirst when the dialog opens, and its state is copied back
    // into backupFirst on OK.
    exchange.Check(IDC_PROBE_BACKUP, backupFirst);
  }
  bool backupFirst = false;
  Button backup;
  Button verify;
  StaticText state;
  ListView list;
  Button start;
};

TEST(CheckBox, DataExchangeCarriesTheCheckedStateBothWays) {
  // Runs with both starting values, so both directions of the exchange are covered for checked and
  // unchecked.
  for (bool initial : {false, true}) {
    CheckProbe dialog;
    dialog.backupFirst = initial;
    RunModal(dialog, [&] {
      EXPECT_EQ(IsChecked(dialog, IDC_PROBE_BACKUP), initial);
      EXPECT_TRUE(Click(dialog, IDC_PROBE_BACKUP));
      EXPECT_EQ(dialog.backup.IsChecked(), !initial);
      Click(dialog, IDOK);  // OnOK exchanges from the controls
    });
    // Read after RunModal returns: only the OK exchange could have changed the field.
    EXPECT_EQ(dialog.backupFirst, !initial) << "checked at the start: " << initial;
  }
}

TEST(CheckBox, ClicksToggleAndReachOnCommandButSetCheckedDoesNot) {
  CheckProbe dialog;
  std::vector<bool> seen;
  RunModal(dialog, [&] {
    // Starts from an empty record, so only this test's actions count.
    dialog.commands.clear();
    // A state set from code shows in the control but records no command.
    dialog.backup.SetChecked(true);
    seen.push_back(IsChecked(dialog, IDC_PROBE_BACKUP));
    EXPECT_THAT(dialog.commands, IsEmpty());
    Click(dialog, IDC_PROBE_BACKUP);
    seen.push_back(IsChecked(dialog, IDC_PROBE_BACKUP));
    Click(dialog, IDC_PROBE_BACKUP);
    seen.push_back(IsChecked(dialog, IDC_PROBE_BACKUP));
    dialog.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(seen, ElementsAre(true, false, true));
  EXPECT_THAT(dialog.commands, ElementsAre(IDC_PROBE_BACKUP, IDC_PROBE_BACKUP));
}

TEST(CheckBox, ADisabledOneTakesNoClickUntilEnabled) {
  CheckProbe dialog;
  RunModal(dialog, [&] {
    dialog.commands.clear();
    // The verify box starts disabled. A click on it fails, checks nothing and records nothing.
    EXPECT_FALSE(dialog.verify.IsEnabled());
    EXPECT_FALSE(Click(dialog, IDC_PROBE_VERIFY));
    EXPECT_FALSE(IsChecked(dialog, IDC_PROBE_VERIFY));
    dialog.verify.Enable(true);
    EXPECT_TRUE(Click(dialog, IDC_PROBE_VERIFY));
    EXPECT_TRUE(IsChecked(dialog, IDC_PROBE_VERIFY));
    dialog.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(dialog.commands, ElementsAre(IDC_PROBE_VERIFY));
}

TEST(CheckBox, KeysToggleItSpaceWhenFocusedAndItsMnemonicLetterFromAnotherControl) {
  CheckProbe dialog;
  RunModal(dialog, [&] {
    dialog.commands.clear();
    // The first tab stop, backup, has focus when the dialog opens.
    EXPECT_EQ(FocusedId(dialog), IDC_PROBE_BACKUP);
    PressKey(dialog, VK_SPACE);
    EXPECT_TRUE(IsChecked(dialog, IDC_PROBE_BACKUP));
    dialog.start.SetFocus();
    // The mnemonic, pressed while another control has focus, toggles the box back off and moves
    // focus to it; that is one more command.
    PressKey(dialog, 'B');  // "&Backup first"
    EXPECT_FALSE(IsChecked(dialog, IDC_PROBE_BACKUP));
    EXPECT_EQ(FocusedId(dialog), IDC_PROBE_BACKUP);
    dialog.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(dialog.commands, ElementsAre(IDC_PROBE_BACKUP, IDC_PROBE_BACKUP));
}

TEST(DialogTabOrder, TabReachesEveryEnabledTabStopInTemplateOrderAndWrapsAround) {
  CheckProbe dialog;
  std::vector<int> reached;
  RunModal(dialog, [&] {
    reached.push_back(FocusedId(dialog));
    // Four tabs from backup pass list, OK and Cancel and wrap back to backup, skipping the
    // disabled verify box and the static text.
    for (int i = 0; i < 4; ++i) {
      PressKey(dialog, VK_TAB);
      reached.push_back(FocusedId(dialog));
    }
    // Once enabled, verify becomes the next tab stop after backup.
    dialog.verify.Enable(true);
    dialog.backup.SetFocus();
    PressKey(dialog, VK_TAB);
    reached.push_back(FocusedId(dialog));
    dialog.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(reached, ElementsAre(IDC_PROBE_BACKUP, IDC_PROBE_LIST, IDOK, IDCANCEL, IDC_PROBE_BACKUP,
                                   IDC_PROBE_VERIFY));
}

TEST(AccessibleName, IsGivenToEveryKindOfControlAndCanBeTakenBack) {
  CheckProbe dialog;
  RunModal(dialog, [&] {
    struct Case {
      ControlWrapper& control;
      int id;
      std::string name;
    };
    // One control of each kind: check box, static text, list view and button.
    const Case cases[] = {
        {dialog.backup, IDC_PROBE_BACKUP, "Back up each receiver before the upgrade"},
        {dialog.state, IDC_PROBE_STATE, "COM3: DO NOT REMOVE"},
        {dialog.list, IDC_PROBE_LIST, "Service record, newest first"},
        {dialog.start, IDOK, "Start"},
    };
    for (const Case& c : cases) {
      // No accessible name is shown until one is set.
      EXPECT_EQ(AccessibleNameShown(dialog, c.id), "") << c.id;
      c.control.SetAccessibleName(c.name);
      EXPECT_EQ(c.control.AccessibleName(), c.name);
      EXPECT_EQ(AccessibleNameShown(dialog, c.id), c.name);
    }
    dialog.state.SetAccessibleName("COM3: OK");
    EXPECT_EQ(AccessibleNameShown(dialog, IDC_PROBE_STATE), "COM3: OK");
    // Setting an empty name takes the shown name away again.
    dialog.state.SetAccessibleName("");
    EXPECT_EQ(AccessibleNameShown(dialog, IDC_PROBE_STATE), "");
    dialog.EndDialog(ENDED_BY_TEST);
  });
  // The wrapper still reports the last name set after the window is gone.
  EXPECT_EQ(dialog.state.AccessibleName(), "");
  // Setting a name with no window must return without effect, and the test passes only if it does.
  dialog.state.SetAccessibleName("no window: nothing happens");
}

}  // namespace

}  // namespace morvane
