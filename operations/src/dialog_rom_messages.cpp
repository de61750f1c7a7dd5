// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_rom_messages.h"

#include "resources/product.h"
#include "ui/dialog.h"

namespace morvane {

void DialogRomMessages::ShowMessage(const std::string& text) {
  // Stored before the box shows; each message replaces the previous one.
  last = text;
  dialog.MessageBox(text, PRODUCT_TITLE);
}

}  // namespace morvane
