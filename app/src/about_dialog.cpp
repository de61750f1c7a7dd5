// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_dialog.h"

#include <string>

#include "resources/dialog_templates.h"
#include "resources/product.h"

namespace morvane {

AboutDialog::AboutDialog() : Dialog(DIALOG_ABOUT) {}

// The base exchange runs first. The two label IDs are then bound to their members, so OnInitDialog
// can set their text.
void AboutDialog::DoDataExchange(DataExchange& exchange) {
  Dialog::DoDataExchange(exchange);
  exchange.Control(IDC_ABOUT_TITLE, titleLabel);
  exchange.Control(IDC_ABOUT_NOTICE, noticeLabel);
}

// The caption becomes "About " plus the title. The title label joins the title and the version
// with four spaces.
bool AboutDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  SetCaption(std::string("About ") + PRODUCT_TITLE);
  titleLabel.SetText(std::string(PRODUCT_TITLE) + "    " + PRODUCT_VERSION);
  noticeLabel.SetText(ABOUT_NOTICE);
  return true;
}

}  // namespace morvane
