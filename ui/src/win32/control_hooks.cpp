// SPDX-License-Identifier: GPL-3.0-or-later
// The two hooks the layer keeps on control windows: an Edit's key callbacks
// and the Enter rule of the cancel button.

#include "win32_internal.h"

#include <algorithm>

namespace morvane {

namespace {

constexpr UINT_PTR SUBCLASS_ID = 0x4D56;  // any fixed id of this layer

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
  } else if (slot.id == IDCANCEL && slot.IsPushButton() && slot.dialog != nullptr &&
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
  if (slot.kind == ControlKind::Edit || (slot.IsPushButton() && slot.id == IDCANCEL)) {
    SetWindowSubclass(slot.hwnd, ControlProc, SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(&slot));
  }
}

void UnsubclassControl(ControlSlot& slot) {
  if (slot.hwnd != nullptr) RemoveWindowSubclass(slot.hwnd, ControlProc, SUBCLASS_ID);
}

}  // namespace morvane
