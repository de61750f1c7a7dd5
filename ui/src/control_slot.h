// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layer's record of one control of a running dialog: what its template
// entry says, the Edit wrapper bound to it, and the backend's handle to the
// control (NativeControl, from the backend's own native_control.h).

#include <memory>
#include <string>
#include <vector>

#include "native_control.h"
#include "resources/dialog_templates.h"
#include "ui/controls.h"

namespace morvane {

struct ControlSlot : NativeControl {
  int id = NO_CONTROL_ID;
  ControlKind kind = ControlKind::StaticText;
  unsigned style = 0;
  Edit* edit = nullptr;  // the bound Edit wrapper, for its key hooks
  ListView* list = nullptr;  // the bound ListView wrapper, for its selection
  const RowSource* rows = nullptr;  // a list view's source; nullptr: no rows
  bool quietSelection = false;  // the selection is being set by the program, not the user
  std::string accessibleName;  // as set; "" for none
  TextLook look;  // a static text's, as set

  // A record for the control of template entry c, its window not yet made.
  static std::shared_ptr<ControlSlot> For(const ControlTemplate& c) {
    auto slot = std::make_shared<ControlSlot>();
    slot->id = c.id;
    slot->kind = c.kind;
    slot->style = c.style;
    return slot;
  }

  bool IsPushButton() const { return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton; }
  bool TakesReturn() const {
    return kind == ControlKind::Edit && (style & CTL_MULTI_LINE) && (style & CTL_WANT_RETURN);
  }
};

// In template order.
using ControlSlots = std::vector<std::shared_ptr<ControlSlot>>;

}  // namespace morvane
