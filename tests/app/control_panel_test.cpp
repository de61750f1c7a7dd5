// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel: texts, focus, keys, the button grid, and what each
// button runs (through recording actions and a stand-in keypad).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/control_panel_dialog.h"
#include "resources/dialog_templates.h"
#include "ui/application.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using namespace uitest;

namespace {

// A dialog built from the remote keypad template, so WhenModal(DIALOG_REMOTE_KEYPAD, ...) matches
// it. It sets a flag it does not own when destroyed, which lets a test see that the panel let go
// of the keypad it was given. The flag must outlive the dialog.
class StandInKeypad : public Dialog {
 public:
  explicit StandInKeypad(bool& destroyedFlag) : Dialog(DIALOG_REMOTE_KEYPAD), destroyed(destroyedFlag) {}
  ~StandInKeypad() override { destroyed = true; }
  bool& destroyed;
};

// Replaces the panel's real actions. Each call logs its name in calls, and each call that takes a
// port also logs the address of that port in ports. Tests compare those addresses with &portIndex
// to prove the panel passes its own variable by reference.
class RecordingActions : public PanelActions {
 public:
  void RunSetupComm(std::int32_t& port) override { Record("SetupComm", port); }
  std::unique_ptr<Dialog> MakeRemoteKeypad(std::int32_t& port) override {
    Record("MakeRemoteKeypad", port);
    // With withKeypad left false the panel gets no dialog back, which is how
    // EachButtonRunsItsOwnAction clicks Keyboard Control without a keypad opening.
    if (!withKeypad) return nullptr;
    return std::make_unique<StandInKeypad>(keypadDestroyed);
  }
  void RunReadSoftware(std::int32_t& port) override { Record("ReadSoftware", port); }
  void RunUpgradeSoftware(const std::string& path, std::int32_t& port) override {
    // The chosen path goes into the logged name, so one string comparison checks both the action
    // and the file it was given.
    Record("UpgradeSoftware " + path, port);
  }
  // About takes no port, so only calls grows; ports keeps exactly one entry per port-taking call.
  void RunAbout() override { calls.push_back("About"); }

  void Record(const std::string& call, std::int32_t& port) {
    calls.push_back(call);
    ports.push_back(&port);
  }

  bool withKeypad = false;
  bool keypadDestroyed = false;
  std::vector<std::string> calls;
  std::vector<std::int32_t*> ports;
};

// Member order matters: portIndex and actions are declared before panel, so they exist when panel
// binds references to them, and panel is destroyed before them.
class ControlPanelTest : public ::testing::Test {
 protected:
  // KeyboardControlHidesThePanel... checks that app.MainWindow() moves to the keypad and then
  // comes back to this panel.
  void SetUp() override { app.SetMainWindow(&panel); }

  // Runs the panel, does what during() says, then closes it with Exit.
  int Run(const std::function<void()>& during) {
    // If during() left the panel running, clicking Exit ends the modal loop so that RunModal
    // returns. Callbacks that already closed the panel are not clicked a second time.
    return RunModal(panel, [&] {
      during();
      if (panel.IsRunningModal()) Click(panel, IDCANCEL);
    });
  }

  Application app;
  ScriptedPrompts prompts;
  std::int32_t portIndex = 0;
  RecordingActions actions;
  ControlPanelDialog panel{portIndex, actions};
};

TEST_F(ControlPanelTest, OpensTitledCentredWithIconAndFocusOnSetupComm) {
  Run([&] {
    EXPECT_EQ(panel.Caption(), "Morvane 1.0");
    EXPECT_EQ(Text(panel, IDC_PANEL_GROUP), "Morvane 1.0 Control Panel");
    EXPECT_EQ(FocusedId(panel), IDC_SETUP_COMM);
    EXPECT_TRUE(HasWindowIcon(panel));
    const Rect frame = WindowFrame(panel);
    const Rect screen = ScreenWorkArea(panel);
    ASSERT_GT(frame.width, 0);
    // Centred means the left margin equals the right one: 2*(x-sx)+w == sw. For example, a screen
    // 1920 wide at 0 and a frame 641 wide at 639 give 1278+641-1920 = -1, which is within the
    // tolerance of 4.
    EXPECT_LE(std::abs(2 * (frame.x - screen.x) + frame.width - screen.width), 4);  // integer halves of odd sizes
    EXPECT_LE(std::abs(2 * (frame.y - screen.y) + frame.height - screen.height), 4);
  });
}

TEST_F(ControlPanelTest, EnterPressesTheFocusedButtonAndNeverClosesThePanel) {
  Run([&] {
    // Focus opens on Setup Comm, so Enter runs Setup Comm instead of closing the dialog.
    ASSERT_TRUE(PressKey(panel, VK_RETURN));
    EXPECT_TRUE(panel.IsRunningModal());
    // An IDOK command sent directly must not end the modal loop either; the single logged call
    // below shows it ran nothing.
    panel.OnCommand(IDOK);
    EXPECT_TRUE(panel.IsRunningModal());
  });
  EXPECT_EQ(actions.calls, std::vector<std::string>{"SetupComm"});
  ASSERT_EQ(actions.ports.size(), 1u);
  EXPECT_EQ(actions.ports[0], &portIndex);
}

TEST_F(ControlPanelTest, ExitEscapeAndCloseBoxEachEndItWithCancel) {
  const std::vector<std::function<bool()>> ways = {
      [&] { return Click(panel, IDCANCEL); },
      [&] { return PressKey(panel, VK_ESCAPE); },
      [&] { return ClickCloseBox(panel); },
  };
  // The same panel object is run modally three times, once for each way of closing it.
  for (std::size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    bool done = false;
    EXPECT_EQ(RunModal(panel, [&] { done = ways[i](); }), IDCANCEL);
    EXPECT_TRUE(done);
  }
  EXPECT_TRUE(actions.calls.empty());
}

TEST_F(ControlPanelTest, EachButtonRunsItsOwnAction) {
  struct Case {
    int id;
    const char* call;
  };
  // Upgrade Software is left out because it asks for a file first; its own tests below cover it.
  // Keyboard Control gets a null keypad here because withKeypad is false.
  for (const Case& c : {Case{IDC_SETUP_COMM, "SetupComm"}, Case{IDC_READ_SOFTWARE, "ReadSoftware"},
                        Case{IDC_ABOUT, "About"}, Case{IDC_KEYBOARD_CONTROL, "MakeRemoteKeypad"}}) {
    SCOPED_TRACE(c.call);
    // Cleared for each case so that each case expects exactly one call.
    actions.calls.clear();
    Run([&] {
      EXPECT_TRUE(Click(panel, c.id));
      EXPECT_TRUE(panel.IsRunningModal());
    });
    EXPECT_EQ(actions.calls, std::vector<std::string>{c.call});
  }
}

TEST_F(ControlPanelTest, ButtonsStandInTwoRowsAndTabInTemplateOrder) {
  Run([&] {
    // Top row: Setup Comm, Read Software, Upgrade Software; below: Keyboard Control, About, Exit.
    const std::vector<std::vector<int>> rows = {{IDC_SETUP_COMM, IDC_READ_SOFTWARE, IDC_UPGRADE_SOFTWARE},
                                                {IDC_KEYBOARD_CONTROL, IDC_ABOUT, IDCANCEL}};
    // For each column: both rows share x, the bottom row lies wholly below the top row, every
    // button in a row shares that row's y, and each column starts more than one button width right
    // of the previous column.
    for (std::size_t column = 0; column < 3; ++column) {
      const Rect top = ControlRect(panel, rows[0][column]);
      const Rect bottom = ControlRect(panel, rows[1][column]);
      EXPECT_EQ(top.x, bottom.x);
      EXPECT_LT(top.y + top.height, bottom.y);
      EXPECT_EQ(top.y, ControlRect(panel, rows[0][0]).y);
      EXPECT_EQ(bottom.y, ControlRect(panel, rows[1][0]).y);
      if (column > 0) {
        EXPECT_GT(top.x, ControlRect(panel, rows[0][column - 1]).x + top.width);
      }
    }
    const Rect group = ControlRect(panel, IDC_PANEL_GROUP);
    const Rect exit = ControlRect(panel, IDCANCEL);
    EXPECT_LT(exit.x + exit.width, group.x + group.width);
    EXPECT_LT(exit.y + exit.height, group.y + group.height);

    for (int id : {IDC_SETUP_COMM, IDC_KEYBOARD_CONTROL, IDC_READ_SOFTWARE, IDC_UPGRADE_SOFTWARE, IDCANCEL, IDC_ABOUT}) {
      EXPECT_TRUE(IsShown(panel, id)) << id;
      // No button is the default one, which keeps Enter on the focused button.
      EXPECT_FALSE(IsDefaultButton(panel, id)) << id;
    }

    // Six Tabs from the opening focus visit all six buttons and wrap to Setup Comm. The expected
    // order is the template order, which differs from the left-to-right reading of the grid.
    std::vector<int> order = {FocusedId(panel)};
    for (int i = 0; i < 6; ++i) {
      PressKey(panel, VK_TAB);
      order.push_back(FocusedId(panel));
    }
    EXPECT_EQ(order, (std::vector<int>{IDC_SETUP_COMM, IDC_KEYBOARD_CONTROL, IDC_READ_SOFTWARE,
                                       IDC_UPGRADE_SOFTWARE, IDCANCEL, IDC_ABOUT, IDC_SETUP_COMM}));
  });
}

TEST_F(ControlPanelTest, UpgradeSoftwareAsksForAnExistingRomFileAndCancelRunsNothing) {
  // The queued cancel answers the file prompt that the click opens.
  prompts.QueueCancel();
  Run([&] { EXPECT_TRUE(Click(panel, IDC_UPGRADE_SOFTWARE)); });

  EXPECT_TRUE(actions.calls.empty());
  EXPECT_TRUE(prompts.Messages().empty());
  ASSERT_EQ(prompts.FileRequests().size(), 1u);
  const FileRequest& request = prompts.FileRequests()[0].request;
  EXPECT_EQ(request.kind, FileDialogKind::Open);
  EXPECT_EQ(request.title, "open rom(*.bin) file");
  EXPECT_EQ(request.filter, "rom image file(*.bin)|*.bin||");
  EXPECT_EQ(request.initialName, "rom.bin");
  EXPECT_EQ(request.defaultExtension, "");
  EXPECT_TRUE(request.fileMustExist);
  EXPECT_EQ(request.owner, &panel);
}

TEST_F(ControlPanelTest, UpgradeSoftwareRunsTheUpgradeWithTheChosenPath) {
  // The queued path answers the prompt as if the user had picked it.
  prompts.QueueFile("/media/usb/backups/rom.bin");
  Run([&] { EXPECT_TRUE(Click(panel, IDC_UPGRADE_SOFTWARE)); });
  EXPECT_EQ(actions.calls, std::vector<std::string>{"UpgradeSoftware /media/usb/backups/rom.bin"});
  ASSERT_EQ(actions.ports.size(), 1u);
  EXPECT_EQ(actions.ports[0], &portIndex);
}

TEST_F(ControlPanelTest, KeyboardControlHidesThePanelWhileTheKeypadStandsAlone) {
  actions.withKeypad = true;
  bool keypadRan = false;
  // Runs when the keypad goes modal. While the keypad runs, the panel is hidden and the keypad is
  // the main window. The handler then ends the keypad, so Click returns.
  WhenModal(DIALOG_REMOTE_KEYPAD, [&](Dialog& keypad) {
    keypadRan = true;
    EXPECT_FALSE(IsWindowShown(panel));
    EXPECT_TRUE(StandsAlone(keypad));
    EXPECT_EQ(app.MainWindow(), &keypad);
    keypad.EndDialog(IDCANCEL);
  });
  // After the click, the keypad has been destroyed, the panel is shown and still modal, and the
  // main window has gone back to the panel.
  Run([&] {
    EXPECT_TRUE(Click(panel, IDC_KEYBOARD_CONTROL));
    EXPECT_TRUE(keypadRan);
    EXPECT_TRUE(actions.keypadDestroyed);
    EXPECT_TRUE(IsWindowShown(panel));
    EXPECT_TRUE(panel.IsRunningModal());
    EXPECT_EQ(app.ActiveMainWindow(), nullptr);
    EXPECT_EQ(app.MainWindow(), &panel);
  });
  // No handler is left queued, so the keypad handler was used and cannot fire in a later test.
  EXPECT_EQ(ClearPendingModalActions(), 0);
  ASSERT_EQ(actions.ports.size(), 1u);
  EXPECT_EQ(actions.ports[0], &portIndex);
}

// Uses the program's own actions. The About box must be owned by the panel's window and block the
// panel while it runs; Escape closes it so the click returns.
TEST(ControlPanelAbout, AboutRunsAsTheBoxOfThePanel) {
  Application app;
  std::int32_t portIndex = 0;
  ControlPanelDialog panel(portIndex);  // the program's own actions
  app.SetMainWindow(&panel);
  bool aboutRan = false;
  WhenModal(DIALOG_ABOUT, [&](Dialog& about) {
    aboutRan = true;
    EXPECT_TRUE(IsOwnedByWindowOf(about, panel));
    EXPECT_TRUE(IsBlockedByModal(panel));
    PressKey(about, VK_ESCAPE);
  });
  RunModal(panel, [&] {
    EXPECT_TRUE(Click(panel, IDC_ABOUT));
    Click(panel, IDCANCEL);
  });
  EXPECT_TRUE(aboutRan);
}

}  // namespace

}  // namespace morvane
