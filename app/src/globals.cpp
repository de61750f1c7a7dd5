// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/globals.h"

namespace morvane {

// One translation unit, so the order of construction is the order written.
ToolApp g_app;
PortSettings g_portSettings;
ControlPanelDialog g_controlPanel(g_portSettings.portIndex);

}  // namespace morvane
