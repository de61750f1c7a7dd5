// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/comm_setup_dialog.h"

#include "link/port_list.h"
#include "operations/connect_dialog.h"
#include "operations/exchange_texts.h"
#include "resources/dialog_templates.h"

namespace morvane {

CommSetupDialog::CommSetupDialog(std::int32_t& index) : Dialog(DIALOG_COMM_SETUP), portIndex(index) {}

CommSetupDialog::~CommSetupDialog() = default;

void CommSetupDialog::DoDataExchange(DataExchange& exchange) {
  exchange.Radio(IDC_COM1, selectedPort);
  const int ids[4] = {IDC_COM1, IDC_COM2, IDC_COM3, IDC_COM4};
  for (std::size_t i = 0; i < comButtons.size(); ++i) exchange.Control(ids[i], comButtons[i]);
}

bool CommSetupDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  selectedPort = portIndex;
  UpdateData(false);  // an index outside 0 to 3 leaves every button unchecked
  for (std::size_t i = 0; i < comButtons.size(); ++i) comButtons[i].SetToolTip(DescribeComPort(static_cast<std::int64_t>(i) + 1));
  return true;
}

void CommSetupDialog::OnOK() {
  if (UpdateData(true)) {
    // Stored before the check and kept whatever it finds.
    portIndex = selectedPort;
    ConnectDialog connect(portIndex);
    if (connect.DoModal() == IDOK) MessageBox(MSG_CONNECT_OK);
    // `connect` goes here, after the message: the port is held while it shows.
  }
  Dialog::OnOK();
}

}  // namespace morvane
