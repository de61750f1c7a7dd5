// SPDX-License-Identifier: GPL-3.0-or-later
// Data exchange between a dialog's fields and its controls, the same on
// every backend.

#include <algorithm>
#include <vector>

#include "backend.h"
#include "dialog_impl.h"
#include "ui/dialog.h"

namespace morvane {

// Binds the first slot in template order with this id. An unknown id leaves the wrapper unbound,
// so its operations do nothing.
void DataExchange::Control(int id, ControlWrapper& wrapper) {
  for (const auto& slot : dialog.impl->controls) {
    if (slot->id == id) {
      wrapper.Attach(slot);
      return;
    }
  }
}

// An unknown id, a control that is not an auto check box, or a control that is gone is skipped,
// leaving checked unchanged.
void DataExchange::Check(int id, bool& checked) {
  ControlSlot* slot = dialog.impl->Find(id);
  if (slot == nullptr || slot->kind != ControlKind::AutoCheckBox || !slot->Exists()) return;
  if (fromControls) {
    checked = backend::IsChecked(*slot);
  } else {
    backend::SetChecked(*slot, checked);
  }
}

void DataExchange::Radio(int firstId, int& index) {
  const ControlSlots& controls = dialog.impl->controls;
  auto first = std::find_if(controls.begin(), controls.end(), [&](const auto& s) {
    return s->id == firstId && s->kind == ControlKind::AutoRadioButton;
  });
  if (first == controls.end()) return;
  std::vector<ControlSlot*> buttons;
  for (auto it = first; it != controls.end(); ++it) {
    // The group ends at the next control with CTL_GROUP; the first button's own CTL_GROUP is not a
    // stop. Controls in the group that are not radio buttons are skipped, so index counts radio
    // buttons only: with radios 10 and 11, then a static, then radio 12, a checked 12 gives 2.
    if (it != first && ((*it)->style & CTL_GROUP)) break;
    if ((*it)->kind == ControlKind::AutoRadioButton && (*it)->Exists()) buttons.push_back(it->get());
  }
  if (fromControls) {
    index = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (backend::IsChecked(*buttons[i])) {
        index = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  backend::SetRadioChecks(buttons, index);
}

}  // namespace morvane
