// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ROM image file's messages, as the operation dialogs show them.

#include <string>

#include "catalogue/rom_image.h"

namespace morvane {

class Dialog;

// Shows each catalogue message in a message box owned by the dialog.
class DialogRomMessages : public RomMessages {
 public:
  explicit DialogRomMessages(Dialog& owner) : dialog(owner) {}
  void ShowMessage(const std::string& text) override;
  std::string last;  // the last message shown, for the service record

 private:
  Dialog& dialog;
};

}  // namespace morvane
