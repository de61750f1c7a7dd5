// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt side of a control record: the control's widget.

class QButtonGroup;
class QWidget;

namespace morvane {

struct NativeControl {
  QWidget* widget = nullptr;  // nullptr once the window is gone
  QButtonGroup* radioGroup = nullptr;

  bool Exists() const { return widget != nullptr; }
};

}  // namespace morvane
