// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: the whole program run is InitInstance.

#include "app/command_line.h"
#include "ui/application.h"

namespace morvane {

class ToolApp : public Application {
 public:
  ToolApp() = default;

  // Fixes the settings path from the working directory, loads the port index,
  // runs the control panel, saves the port index. Always false: the program
  // ends when the panel has closed.
  bool InitInstance() override;

  // The window the command line chose; the control panel unless set.
  void SetStart(const StartRequest& request) { start = request; }

 private:
  StartRequest start;
};

}  // namespace morvane
