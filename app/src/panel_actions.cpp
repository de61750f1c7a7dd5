// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel_actions.h"

#include "app/about_dialog.h"
#include "operations/comm_setup_dialog.h"
#include "operations/read_software_dialog.h"
#include "operations/upgrade_software_dialog.h"
#include "remote/remote_keypad_dialog.h"
#include "ui/dialog.h"

namespace morvane {

PanelActions::~PanelActions() = default;

// Each Run method builds its dialog on the stack and runs it modally, returning once it closes.
// The DoModal result is not used.
void PanelActions::RunSetupComm(std::int32_t& portIndex) {
  CommSetupDialog setup(portIndex);
  setup.DoModal();
}

// The keypad is returned unrun, so the caller chooses how it runs and what happens around it.
std::unique_ptr<Dialog> PanelActions::MakeRemoteKeypad(std::int32_t& portIndex) {
  return std::make_unique<RemoteKeypadDialog>(portIndex);
}

void PanelActions::RunReadSoftware(std::int32_t& portIndex) {
  ReadSoftwareDialog read(portIndex);
  read.DoModal();
}

void PanelActions::RunUpgradeSoftware(const std::string& romPath, std::int32_t& portIndex) {
  UpgradeSoftwareDialog upgrade(romPath, portIndex);
  upgrade.DoModal();
}

void PanelActions::RunAbout() {
  AboutDialog about;
  about.DoModal();
}

// A function-local static: it is built on the first call, and every caller shares the same
// instance.
PanelActions& DefaultPanelActions() {
  static PanelActions actions;
  return actions;
}

}  // namespace morvane
