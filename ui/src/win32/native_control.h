// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Win32 side of a control record: the control's window.

#include "windows_api.h"

namespace morvane {

class Dialog;

struct NativeControl {
  HWND hwnd = nullptr;  // nullptr once the window is gone
  Dialog* dialog = nullptr;
  // The key press already offered to PreTranslateKeyDown by the dialog
  // manager's WM_GETDLGCODE, so it is offered once only.
  bool offeredValid = false;
  MSG offered{};
  bool offeredTaken = false;
  // A static text's look: its font and background brush, owned here.
  HFONT lookFont = nullptr;
  HBRUSH lookBrush = nullptr;
  int reportedRow = -1;
  bool nameAnnotated = false;  // the accessible name is on the window for screen readers  // a list view's selection as last reported to its wrapper

  bool Exists() const { return hwnd != nullptr; }
};

}  // namespace morvane
