// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tool_app.h"

#include "app/globals.h"
#include "app/settings_file.h"
#include "bench_window/bench_window.h"
#include "record_window/record_window.h"

namespace morvane {

namespace {

// The bench or the record as the program's one window. Neither reads or
// writes Tovel.cfg: that file is the control panel's.
bool RunServiceWindow(Application& app, const StartRequest& start) {
  if (start.window == StartWindow::Record) {
    RecordWindow record(start.recordFile, nullptr);
    app.SetMainWindow(&record);
    record.DoModal();
    app.SetMainWindow(nullptr);
    return false;
  }
  BenchWindow bench([](Dialog& owner) {
    RecordWindow record("", &owner);
    record.DoModal();
  });
  app.SetMainWindow(&bench);
  bench.DoModal();
  app.SetMainWindow(nullptr);
  return false;
}

}  // namespace

bool ToolApp::InitInstance() {
  if (start.window != StartWindow::ControlPanel) return RunServiceWindow(*this, start);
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
