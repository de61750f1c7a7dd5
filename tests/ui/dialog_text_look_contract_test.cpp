// SPDX-License-Identifier: GPL-3.0-or-later
// A static text in colour and weight, as a state word is shown: what the
// control draws with, set and taken back. Runs unchanged on every backend.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/dialog.h"
#include "uitest/control_views.h"
#include "uitest/dialog_driver.h"
#include "uitest/probe_dialog.h"

namespace morvane {

using namespace uitest;

namespace {

// Binds the StaticText state to IDC_PROBE_STATE, so SetLook and Repaint act on the control that
// TextLookShown reads.
class StateProbe : public ProbeDialog {
 public:
  StateProbe() : ProbeDialog(CONTROLS_PROBE) {}
  void DoDataExchange(DataExchange& exchange) override { exchange.Control(IDC_PROBE_STATE, state); }
  StaticText state;
};

// Font heights come in whole pixels: a size is shown to within this many percent.
constexpr int SIZE_TOLERANCE = 12;

TEST(TextLook, TheControlDrawsWithTheColoursWeightAndSizeSet) {
  struct Case {
    const char* word;
    TextLook look;
  };
  // A nullopt colour leaves the control's plain colour, which the value_or checks below compare
  // against.
  const Case cases[] = {
      {"FAILED", {0xFFFFFF, 0xC00000, true, 200}},
      {"OK", {0x006400, std::nullopt, true, 100}},
      {"WORKING", {std::nullopt, 0xFFD700, false, 150}},
      {"WAITING", {0x202020, 0xE0E0E0, false, 100}},
  };
  for (const Case& c : cases) {
    StateProbe dialog;
    RunModal(dialog, [&] {
      // Read before any change, so the plain look is the baseline that each case is measured
      // against and restored to.
      const LookShown plain = TextLookShown(dialog, IDC_PROBE_STATE);
      EXPECT_FALSE(plain.bold);
      EXPECT_NEAR(plain.sizePercent, 100, SIZE_TOLERANCE);
      dialog.state.SetText(c.word);
      dialog.state.SetLook(c.look);
      dialog.state.Repaint();
      const LookShown shown = TextLookShown(dialog, IDC_PROBE_STATE);
      EXPECT_EQ(shown.foreground, c.look.foreground.value_or(plain.foreground)) << c.word;
      EXPECT_EQ(shown.background, c.look.background.value_or(plain.background)) << c.word;
      EXPECT_EQ(shown.bold, c.look.bold) << c.word;
      EXPECT_NEAR(shown.sizePercent, c.look.sizePercent, SIZE_TOLERANCE) << c.word;
      EXPECT_EQ(Text(dialog, IDC_PROBE_STATE), c.word);

      dialog.state.SetLook({});
      dialog.state.Repaint();
      const LookShown back = TextLookShown(dialog, IDC_PROBE_STATE);
      EXPECT_EQ(back.foreground, plain.foreground) << c.word;
      EXPECT_EQ(back.background, plain.background) << c.word;
      EXPECT_EQ(back.bold, plain.bold) << c.word;
      // Exact equality here rather than SIZE_TOLERANCE: clearing the look must give back the very
      // same size.
      EXPECT_EQ(back.sizePercent, plain.sizePercent) << c.word;
      dialog.EndDialog(ENDED_BY_TEST);
    });
  }
}

TEST(TextLook, IsKeptAsSetWithTheSizeWithinBoundsAndForgottenWithTheWindow) {
  struct Case {
    int asked;
    int kept;
  };
  // Sizes outside the kept range are clamped: 1000 becomes 400, and both 10 and -5 become 50. The
  // bounds are therefore 50 and 400 percent.
  const Case cases[] = {{100, 100}, {250, 250}, {1000, 400}, {10, 50}, {-5, 50}};
  StateProbe dialog;
  RunModal(dialog, [&] {
    for (const Case& c : cases) {
      const TextLook look{0xC00000, std::nullopt, true, c.asked};
      dialog.state.SetLook(look);
      TextLook expected = look;
      expected.sizePercent = c.kept;
      // Look() reports the clamped size, not the size asked for.
      EXPECT_EQ(dialog.state.Look(), expected) << c.asked;
      EXPECT_NEAR(TextLookShown(dialog, IDC_PROBE_STATE).sizePercent, c.kept, SIZE_TOLERANCE) << c.asked;
    }
    dialog.EndDialog(ENDED_BY_TEST);
  });
  // Ending the run drops the look together with the window, leaving a default TextLook.
  EXPECT_EQ(dialog.state.Look(), TextLook{});
  dialog.state.SetLook({0xFF0000, 0x000000, true, 300});  // no window: nothing happens
  RunModal(dialog, [&] {
    EXPECT_EQ(dialog.state.Look(), TextLook{}) << "a new window starts as its template says";
    EXPECT_FALSE(TextLookShown(dialog, IDC_PROBE_STATE).bold);
    dialog.EndDialog(ENDED_BY_TEST);
  });
}

}  // namespace

}  // namespace morvane
