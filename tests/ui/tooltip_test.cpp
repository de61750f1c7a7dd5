// SPDX-License-Identifier: GPL-3.0-or-later
// Control tooltips: shown as given, line breaks kept, markup characters as text.

#include <gtest/gtest.h>

#include <string>

#include "resources/dialog_templates.h"
#include "ui/dialog.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

// Id of the control the tip is set on; DoDataExchange binds radio to it and the check reads the
// tip back through the same id.
constexpr int FIRST_RADIO = 1070;

class TipDialog : public Dialog {
 public:
  explicit TipDialog(std::string tip) : Dialog(DIALOG_COMM_SETUP), text(std::move(tip)) {}
  void DoDataExchange(DataExchange& exchange) override { exchange.Control(FIRST_RADIO, radio); }
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    // SetToolTip acts only on a bound control while the dialog's window exists, so the tip is set
    // here rather than in the constructor.
    radio.SetToolTip(text);
    return true;
  }
  Button radio;
  std::string text;
};

TEST(ControlToolTip, ShowsTheTextAsGivenLineBreaksAndMarkupCharactersIncluded) {
  // The last entry is empty, which shows no tip, so the read-back is expected to be "" as well.
  const std::string tips[] = {"/dev/ttyUSB0 - FT232R USB UART",
                              "/dev/ttyS0 - 16550A UART\nin use by minicom (pid 7)",
                              "<b>Adapter</b> & Co. \"A\" 'B'", ""};
  for (const std::string& tip : tips) {
    // Each tip gets a fresh dialog; EndDialog ends its modal run before the next.
    TipDialog dialog(tip);
    uitest::RunModal(dialog, [&] {
      EXPECT_EQ(uitest::ToolTip(dialog, FIRST_RADIO), tip);
      dialog.EndDialog(IDCANCEL);
    });
  }
}

}  // namespace

}  // namespace morvane
