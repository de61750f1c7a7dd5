// SPDX-License-Identifier: GPL-3.0-or-later
// Control wrappers on Win32, and the two hooks the layer keeps on control
// windows: an Edit's key callbacks and the Enter rule of the cancel button.

#include "win32_internal.h"

#include "ui/controls.h"

#include <algorithm>

#include "ui/virtual_keys.h"

namespace morvane {

namespace {

constexpr UINT_PTR SUBCLASS_ID = 0x4D56;  // any fixed id of this layer

bool IsPushButton(const ControlSlot& slot) {
  return slot.kind == ControlKind::PushButton || slot.kind == ControlKind::DefaultPushButton;
}

bool SameKeyMessage(const MSG& a, WPARAM wParam, LPARAM lParam) {
  return a.wParam == wParam && a.lParam == lParam && a.time == static_cast<DWORD>(GetMessageTime());
}

LRESULT EditKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam, ControlSlot& slot) {
  const unsigned vk = static_cast<unsigned>(wParam);
  bool taken = false;
  if (slot.offeredValid && SameKeyMessage(slot.offered, wParam, lParam)) {
    taken = slot.offeredTaken;
  } else if (slot.edit != nullptr) {
    taken = slot.edit->PreTranslateKeyDown(vk);
  }
  slot.offeredValid = false;
  if (taken) {
    // Kept from the edit entirely: the character the key made is already
    // queued (TranslateMessage runs before dispatch) and goes too.
    MSG made{};
    if (PeekMessageW(&made, hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) && made.lParam == lParam) {
      PeekMessageW(&made, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
    }
    return 0;
  }
  const LRESULT result = DefSubclassProc(hwnd, WM_KEYDOWN, wParam, lParam);
  if (slot.edit != nullptr) {
    const unsigned repeat = std::max(1u, static_cast<unsigned>(LOWORD(lParam)));
    const unsigned flags = (HIWORD(lParam) & KF_REPEAT) ? KEY_FLAG_REPEAT : 0u;
    slot.edit->OnKeyDown(vk, repeat, flags);
  }
  return result;
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto& slot = *reinterpret_cast<ControlSlot*>(data);
  if (slot.kind == ControlKind::Edit) {
    if (message == WM_GETDLGCODE && lParam != 0 && slot.edit != nullptr) {
      // The dialog manager asks before it acts on Enter, Esc or Tab: the
      // edit's PreTranslateKeyDown comes first, and a key it takes is handed
      // to the edit's window instead, where WM_KEYDOWN drops it.
      const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
      if (msg.message == WM_KEYDOWN) {
        slot.offered = msg;
        slot.offeredTaken = slot.edit->PreTranslateKeyDown(static_cast<unsigned>(msg.wParam));
        slot.offeredValid = true;
        if (slot.offeredTaken) return DLGC_WANTMESSAGE | DefSubclassProc(hwnd, message, wParam, lParam);
      }
    } else if (message == WM_KEYDOWN) {
      return EditKeyDown(hwnd, wParam, lParam, slot);
    }
  } else if (slot.id == IDCANCEL && IsPushButton(slot) && slot.dialog != nullptr &&
             !slot.dialog->EnterPressesFocusedButton()) {
    // Enter on the focused cancel button does nothing here: the dialog
    // manager hands the key to the button, which drops it.
    if (message == WM_GETDLGCODE && lParam != 0) {
      const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
      if ((msg.message == WM_KEYDOWN || msg.message == WM_CHAR) && msg.wParam == VK_RETURN) {
        return DLGC_WANTMESSAGE | DefSubclassProc(hwnd, message, wParam, lParam);
      }
    } else if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_RETURN) {
      return 0;
    }
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, ControlProc, SUBCLASS_ID);
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

void SubclassControl(ControlSlot& slot) {
  if (slot.kind == ControlKind::Edit || (IsPushButton(slot) && slot.id == IDCANCEL)) {
    SetWindowSubclass(slot.hwnd, ControlProc, SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(&slot));
  }
}

void UnsubclassControl(ControlSlot& slot) {
  if (slot.hwnd != nullptr) RemoveWindowSubclass(slot.hwnd, ControlProc, SUBCLASS_ID);
}

// ---------------------------------------------------------------------------

ControlWrapper::ControlWrapper() = default;
ControlWrapper::~ControlWrapper() = default;

void ControlWrapper::Attach(const std::shared_ptr<ControlSlot>& s) { slot = s; }

std::shared_ptr<ControlSlot> ControlWrapper::Slot() const {
  auto s = slot.lock();
  return (s && s->hwnd != nullptr) ? s : nullptr;
}

bool ControlWrapper::IsAttached() const { return Slot() != nullptr; }

int ControlWrapper::Id() const {
  auto s = Slot();
  return s ? s->id : NO_CONTROL_ID;
}

void ControlWrapper::Show(bool show) {
  if (auto s = Slot()) ShowWindow(s->hwnd, show ? SW_SHOW : SW_HIDE);
}

bool ControlWrapper::IsVisible() const {
  auto s = Slot();
  // The control's own style, even while the dialog is not yet shown.
  return s && (GetWindowLongW(s->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void ControlWrapper::Enable(bool enable) {
  if (auto s = Slot()) EnableWindow(s->hwnd, enable ? TRUE : FALSE);
}

bool ControlWrapper::IsEnabled() const {
  auto s = Slot();
  return s && IsWindowEnabled(s->hwnd);
}

void ControlWrapper::SetFocus() {
  auto s = Slot();
  if (!s) return;
  HWND dialog = GetParent(s->hwnd);
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(s->hwnd), TRUE);
}

void ControlWrapper::Repaint() {
  if (auto s = Slot()) RedrawWindow(s->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void ControlWrapper::SetText(const std::string& text) {
  if (auto s = Slot()) SetWindowTextW(s->hwnd, Wide(text).c_str());
}

std::string ControlWrapper::Text() const {
  auto s = Slot();
  return s ? WindowTextOf(s->hwnd) : std::string();
}

void ProgressBar::SetPos(int pos) {
  if (auto s = Slot()) SendMessageW(s->hwnd, PBM_SETPOS, static_cast<WPARAM>(std::clamp(pos, 0, 100)), 0);
}

int ProgressBar::Pos() const {
  auto s = Slot();
  return s ? static_cast<int>(SendMessageW(s->hwnd, PBM_GETPOS, 0, 0)) : 0;
}

bool Button::IsChecked() const {
  auto s = Slot();
  return s && SendMessageW(s->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Button::SetChecked(bool checked) {
  if (auto s = Slot()) SendMessageW(s->hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

Edit::~Edit() {
  auto s = Slot();
  if (s && s->edit == this) s->edit = nullptr;
}

void Edit::Attach(const std::shared_ptr<ControlSlot>& s) {
  ControlWrapper::Attach(s);
  if (s && s->kind == ControlKind::Edit) s->edit = this;
}

void Edit::OnKeyDown(unsigned, unsigned, unsigned) {}
bool Edit::PreTranslateKeyDown(unsigned) { return false; }

}  // namespace morvane
