// SPDX-License-Identifier: GPL-3.0-or-later
// The bench window's set-up on either backend, without a receiver: its
// controls named and reached by Tab, the image checked as it is chosen, and
// the last choices shown at open from the window's own file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_window/bench_choices.h"
#include "bench_window/bench_window.h"
#include "bench_window/bench_window_ids.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "ui/application.h"
#include "ui/virtual_keys.h"
#include "uitest/control_views.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using namespace uitest;

namespace {

class BenchSetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
#ifdef _WIN32
    env.Set("APPDATA", Path("config"));
#else
    env.Set("XDG_CONFIG_HOME", Path("config"));
#endif
    app.SetMainWindow(&window);
  }

  std::string Path(const std::string& name) const { return (std::filesystem::path(dir.path) / name).string(); }

  TempDir dir{"morvane-bench-set-up"};
  ScopedEnvironment env;
  Application app;
  ScriptedPrompts prompts;
  BenchWindow window;
};

// A screen reader names every control of the set-up, and Tab reaches each
// one that can be used, in the template's order.
TEST_F(BenchSetUpTest, EveryControlHasANameAndTabReachesEachUsableOne) {
  // A port named for COM1 that is not there: listed, and not to be ticked.
  env.Set("MORVANE_COM1", Path("slot"));
  RunModal(window, [&] {
    std::vector<int> tabStops;
    for (const ControlTemplate& control : BenchWindowTemplate().controls) {
      if (control.id == NO_CONTROL_ID || !IsShown(window, control.id)) continue;
      // A control without a name of its own is read by its text.
      const std::string name = AccessibleNameShown(window, control.id);
      EXPECT_NE(name.empty() ? Text(window, control.id) : name, "") << control.id;
      if ((control.style & CTL_TAB_STOP) && IsEnabled(window, control.id)) tabStops.push_back(control.id);
    }
    EXPECT_EQ(AccessibleNameShown(window, BenchPortId(0)), "");
    EXPECT_EQ(Text(window, BenchPortId(0)), "COM1  " + Path("slot"));
    EXPECT_EQ(Text(window, IDC_BENCH_START), "&Start");
    EXPECT_EQ(Text(window, IDC_BENCH_STOP), "S&top");
    std::vector<int> reached;
    for (std::size_t i = 0; i < tabStops.size() * 2 && reached.size() < tabStops.size(); ++i) {
      PressKey(window, VK_TAB);
      // The job's radio buttons are one stop, at the one that is checked (arrows move within).
      int id = FocusedId(window);
      if (id >= IDC_BENCH_JOB_BACKUP && id <= IDC_BENCH_JOB_VERIFY) id = IDC_BENCH_JOB_BACKUP;
      if (std::find(reached.begin(), reached.end(), id) == reached.end()) reached.push_back(id);
    }
    std::sort(tabStops.begin(), tabStops.end());
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, tabStops);
    Click(window, IDCANCEL);
  });
}

TEST_F(BenchSetUpTest, TheLastChoicesAreShownAtOpen) {
  ASSERT_EQ(SaveBenchChoices(Path("config/morvane/bench.conf"),
                             BenchChoices{BenchJobKind::VerifyFile, false, Path("new.bin"), Path("b"), {}}),
            "");
  RunModal(window, [&] {
    EXPECT_TRUE(IsChecked(window, IDC_BENCH_JOB_VERIFY));
    EXPECT_FALSE(IsChecked(window, IDC_BENCH_JOB_UPGRADE_BACKUP));
    EXPECT_EQ(Text(window, IDC_BENCH_IMAGE), Path("new.bin"));
    EXPECT_EQ(Text(window, IDC_BENCH_FOLDER), Path("b"));
    EXPECT_FALSE(IsEnabled(window, IDC_BENCH_FOLDER));  // a verify keeps no files
    Click(window, IDCANCEL);
  });
}

TEST_F(BenchSetUpTest, TheImageIsCheckedAsItIsChosen) {
  // Variant 0 names 256 blocks; the file holds 512, a size a ROM image file may have.
  std::ofstream(Path("longer.bin"), std::ios::binary)
      << "QD_RomFtaAMD1" << std::string(512 * 4096, '\x11');
  std::ofstream(Path("junk.bin"), std::ios::binary) << "not an image";
  struct Case {
    int job;
    std::string file;
    std::string says;  // the check's text begins with it
  };
  const Case cases[] = {
      {IDC_BENCH_JOB_UPGRADE, Path("longer.bin"), Path("longer.bin") + ": "},
      {IDC_BENCH_JOB_VERIFY, Path("longer.bin"), "variant 0 \""},
      {IDC_BENCH_JOB_UPGRADE, Path("junk.bin"), Path("junk.bin") + ": "},
  };
  RunModal(window, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      Click(window, c.job);
      window.SetControlText(IDC_BENCH_IMAGE, c.file);
      window.OnTimer(TIMER_BENCH_TICK);
      EXPECT_EQ(Text(window, IDC_BENCH_IMAGE_INFO).rfind(c.says, 0), 0u) << Text(window, IDC_BENCH_IMAGE_INFO);
    }
    Click(window, IDCANCEL);
  });
}

}  // namespace

}  // namespace morvane
