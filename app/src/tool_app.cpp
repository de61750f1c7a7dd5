// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tool_app.h"

#include "app/globals.h"
#include "app/settings_file.h"

namespace morvane {

bool ToolApp::InitInstance() {
  // When the directory's name cannot be read, "." still names it; the empty
  // directory would put the file at the root of the file system.
  // Where a folder's name may end in a blank, trimming it would name another folder.
  g_portSettings.FixConfigPath(ReadWorkingDirectory().value_or("."), !FolderNamesKeepBlanks(), DirectorySeparator());
  g_portSettings.Load();
  SetMainWindow(&g_controlPanel);
  g_controlPanel.DoModal();
  g_portSettings.Save();
  return false;
}

}  // namespace morvane
