// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QButtonGroup>

#include <algorithm>
#include <vector>

#include "dialog_impl.h"
#include "ui/dialog.h"

namespace morvane {

// Attaches the wrapper to the first slot with this id. If no slot has the id, the wrapper is left
// as it was.
void DataExchange::Control(int id, ControlWrapper& wrapper) {
  for (const auto& slot : dialog.impl->controls) {
    if (slot->id == id) {
      wrapper.Attach(slot);
      return;
    }
  }
}

void DataExchange::Radio(int firstId, int& index) {
  const auto& controls = dialog.impl->controls;
  auto first = std::find_if(controls.begin(), controls.end(), [&](const auto& s) {
    return s->id == firstId && s->kind == ControlKind::AutoRadioButton;
  });
  // If no radio button has firstId, index is neither read nor written.
  if (first == controls.end()) return;
  std::vector<QAbstractButton*> buttons;
  for (auto it = first; it != controls.end(); ++it) {
    // The group runs up to the next control that has CTL_GROUP. Controls between the buttons that
    // are not radio buttons are skipped but do not end the group.
    if (it != first && ((*it)->style & CTL_GROUP)) break;
    if ((*it)->kind == ControlKind::AutoRadioButton && (*it)->widget != nullptr) {
      buttons.push_back(static_cast<QAbstractButton*>((*it)->widget));
    }
  }
  if (fromControls) {
    // Reading sets index to the position of the first checked button, or to -1 when none is
    // checked.
    index = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) {
        index = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  // An exclusive group cannot clear its last checked button; lift that while setting.
  QButtonGroup* group = (*first)->radioGroup;
  if (group != nullptr) group->setExclusive(false);
  // Writing checks only the button at index, so an index outside 0 to size - 1 clears all of them.
  for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(static_cast<int>(i) == index);
  if (group != nullptr) group->setExclusive(true);
}

}  // namespace morvane
