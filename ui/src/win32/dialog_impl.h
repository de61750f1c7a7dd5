// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of a Dialog while it runs on Win32: the window handle, its
// tooltips and timers beside the shared bookkeeping.

#include <set>

#include "dialog_state.h"
#include "windows_api.h"

namespace morvane {

struct Dialog::Impl : DialogState {
  using DialogState::DialogState;

  HWND hwnd = nullptr;
  HWND toolTips = nullptr;  // made on the first tooltip, owned by hwnd
  std::set<int> timers;
  bool initialised = false;  // OnInitDialog has returned
  bool observed = false;     // the modal observer was told the loop started
};

}  // namespace morvane
