// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the settings as the program does it: a failure is told in a message box.

#include "app/port_settings.h"
#include "resources/product.h"
#include "ui/prompts.h"

namespace morvane {

void PortSettings::Save() {
  switch (Store()) {
    case Stored::Saved:
      return;
    case Stored::ConfigError:
      MessageBox(MSG_SAVE_CONFIG_ERROR, PRODUCT_TITLE);
      return;
    case Stored::DataError:
      MessageBox(MSG_SAVE_DATA_ERROR, ERROR_CAPTION);
      return;
  }
}

}  // namespace morvane
