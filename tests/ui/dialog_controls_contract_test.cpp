// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer's controls: radio data exchange, the control wrappers and
// tooltips, checked with small test dialogs over the real templates. Runs
// unchanged on every backend, driven through uitest.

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

using namespace uitest;

namespace {

// Checks radio data exchange, the control wrappers and tooltips through the uitest helpers. Each
// test builds a ProbeDialog, TipDialog or local subclass over a real template and binds controls
// in DoDataExchange. It runs the dialog with RunModal, drives it in a body lambda and reads the
// results back through driver queries such as IsChecked, Text and ToolTip. radioFirstId and
// radioIndex tie one radio group to an index that UpdateData moves in either direction. Each body
// ends its own run, and some checks run after the run to show the wrappers do nothing without a
// window.
struct RadioCase {
  int templateId;
  int index;
  std::vector<bool> checked;  // 1070, 1071, 1074, 1075
};

// Reads the four radios in RadioCase order, so the result compares directly with checked.
std::vector<bool> RadiosChecked(const Dialog& dialog) {
  std::vector<bool> checked;
  for (int id : {1070, 1071, 1074, 1075}) checked.push_back(IsChecked(dialog, id));
  return checked;
}

// Index 0 to 3 maps onto 1070, 1071, 1074 and 1075 as the rows show. Any other index, or a key
// button on the keypad, leaves every radio cleared.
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
      // The read-back is the index when it landed on a radio and -1 otherwise; for example, 4
      // reads -1.
      EXPECT_EQ(dialog.radioIndex, (c.index >= 0 && c.index <= 3) ? c.index : -1);
      dialog.EndDialog(ENDED_BY_TEST);
    });
  }
}

// radioIndex 2 set before the run already checks 1074 when the body starts.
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
  // The final exchange in OnOK, after the click on 1070, gives 0.
  EXPECT_EQ(dialog.radioIndex, 0);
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
    // 140 is held at 100, the bar's top in this template.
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
  // Detached after the run: Pos reads 0 and Text empty despite the setters.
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
    EXPECT_EQ(keypad.ControlText(1076), help);
    EXPECT_EQ(Text(keypad, 1076), help);
    keypad.EndDialog(ENDED_BY_TEST);
  });
  ProbeDialog panel(DIALOG_CONTROL_PANEL);
  RunModal(panel, [&] {
    panel.SetControlText(1111, "Morvane 1.0 Control Panel");
    EXPECT_EQ(Text(panel, 1111), "Morvane 1.0 Control Panel");
    // The button text keeps its & mnemonic marker.
    EXPECT_EQ(Text(panel, 1106), "&Setup Comm");
    panel.EndDialog(ENDED_BY_TEST);
  });
}

constexpr int FIRST_RADIO = 1070;

class TipDialog : public Dialog {
 public:
  // The tooltip is set after the base OnInitDialog, on the radio bound to FIRST_RADIO.
  explicit TipDialog(std::string tip) : Dialog(DIALOG_COMM_SETUP), text(std::move(tip)) {}
  void DoDataExchange(DataExchange& exchange) override { exchange.Control(FIRST_RADIO, radio); }
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    radio.SetToolTip(text);
    return true;
  }
  Button radio;
  std::string text;
};

// Each tip must read back unchanged, newline, markup and empty string included.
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
  // Replacing one tip leaves the other as it was; an empty tip reads back empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"COM1\nin use by NAME (pid 7)", "no serial port！", "COM2", ""}));
  // Without a window this call must change nothing and must not fail.
  dialog.com1.SetToolTip("no window: nothing happens");
}

}  // namespace

}  // namespace morvane
