// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: the whole program run is InitInstance.

#include "ui/application.h"

namespace morvane {

class ToolApp : public Application {
 public:
  ToolApp() = default;

  // Fixes the settings path from the working directory, loads the port index,
  // runs the control panel, saves the port index. Always false: the program
  // ends when the panel has closed.
  bool InitInstance() override;
};

}  // namespace morvane
