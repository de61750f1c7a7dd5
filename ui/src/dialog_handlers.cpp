// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog's default handlers and data exchange run, the same on every
// platform: they use only the dialog's own operations.

#include "ui/dialog.h"

namespace morvane {

bool Dialog::UpdateData(bool fromControls) {
  if (!HasWindow()) return false;
  DataExchange exchange(*this, fromControls);
  DoDataExchange(exchange);
  return true;
}

bool Dialog::OnInitDialog() { return UpdateData(false); }

void Dialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::OnCommand(int id) {
  if (id == IDOK) {
    OnOK();
  } else if (id == IDCANCEL) {
    OnCancel();
  }
}

void Dialog::OnTimer(int) {}
void Dialog::DoDataExchange(DataExchange&) {}

}  // namespace morvane
