// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt side of a control record: the control's widget.

#include "ui/dialog_units.h"

class QButtonGroup;
class QWidget;

namespace morvane {

class RowSourceModel;

struct NativeControl {
  QWidget* widget = nullptr;  // nullptr once the window is gone
  QButtonGroup* radioGroup = nullptr;
  RowSourceModel* model = nullptr;  // a list view's, owned by its widget
  DialogBaseUnits base{};  // the dialog's, for sizes given at run time

  bool Exists() const { return widget != nullptr; }
};

}  // namespace morvane
