// SPDX-License-Identifier: GPL-3.0-or-later
// Data exchange between a dialog's fields and its controls on Win32.

#include "win32_internal.h"

#include <algorithm>

namespace morvane {

// Attaches the wrapper to the first slot whose id matches; with no match the wrapper is left as it
// was.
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
  // No radio button with that id leaves the index untouched in both directions.
  if (first == controls.end()) return;
  std::vector<HWND> buttons;
  for (auto it = first; it != controls.end(); ++it) {
    // The group runs until the next control marked CTL_GROUP, so the first button's own group bit
    // does not end it.
    if (it != first && ((*it)->style & CTL_GROUP)) break;
    // Only radio buttons that have windows are counted, so the index counts only those.
    if ((*it)->kind == ControlKind::AutoRadioButton && (*it)->hwnd != nullptr) buttons.push_back((*it)->hwnd);
  }
  if (fromControls) {
    // Stays -1 when no button is checked.
    index = -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (SendMessageW(buttons[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
        index = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  // An index outside the group, such as -1, unchecks every button.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SendMessageW(buttons[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

}  // namespace morvane
