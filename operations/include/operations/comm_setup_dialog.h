// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The port setup: one of four serial ports, stored as the port index when OK
// is pressed, then checked at once with a ConnectDialog.

#include <array>
#include <cstdint>

#include "ui/dialog.h"

namespace morvane {

class CommSetupDialog : public Dialog {
 public:

  // portIndex is read when the dialog opens and written by OK, never by Cancel.
  explicit CommSetupDialog(std::int32_t& portIndex);
  ~CommSetupDialog() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(DataExchange& exchange) override;

 private:
  std::int32_t& portIndex;
  int selectedPort = -1;  // checked radio button, -1 when none is
  std::array<Button, 4> comButtons;  // for their tooltips
};

}  // namespace morvane
