// SPDX-License-Identifier: GPL-3.0-or-later
// One control's state through its window.

#include "win32_internal.h"

#include "backend.h"

namespace morvane {

void backend::Show(ControlSlot& slot, bool show) { ShowWindow(slot.hwnd, show ? SW_SHOW : SW_HIDE); }

// The style bit, not IsWindowVisible: the control's own state, whether or not the dialog is shown yet.
bool backend::IsVisible(const ControlSlot& slot) { return (GetWindowLongW(slot.hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

void backend::Enable(ControlSlot& slot, bool enable) { EnableWindow(slot.hwnd, enable ? TRUE : FALSE); }
bool backend::IsEnabled(const ControlSlot& slot) { return IsWindowEnabled(slot.hwnd); }

void backend::Focus(ControlSlot& slot) {
  // Through the dialog manager, so the default push button follows the focus.
  SendMessageW(GetParent(slot.hwnd), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(slot.hwnd), TRUE);
}

void backend::Repaint(ControlSlot& slot) {
  RedrawWindow(slot.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void backend::SetText(ControlSlot& slot, const std::string& text) { SetWindowTextW(slot.hwnd, Wide(text).c_str()); }
std::string backend::Text(const ControlSlot& slot) { return WindowTextOf(slot.hwnd); }

void backend::SetProgress(ControlSlot& slot, int pos) {
  SendMessageW(slot.hwnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

int backend::Progress(const ControlSlot& slot) { return static_cast<int>(SendMessageW(slot.hwnd, PBM_GETPOS, 0, 0)); }

bool backend::IsChecked(const ControlSlot& slot) { return SendMessageW(slot.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void backend::SetChecked(ControlSlot& slot, bool checked) {
  SendMessageW(slot.hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void backend::SetRadioChecks(const std::vector<ControlSlot*>& buttons, int index) {
  for (std::size_t i = 0; i < buttons.size(); ++i) SetChecked(*buttons[i], static_cast<int>(i) == index);
}

}  // namespace morvane
