// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog on Win32: the shared template built in memory and run with
// DialogBoxIndirectParamW, so Enter, Esc, Tab, mnemonics and focus follow
// the platform's own dialog manager.

#include "win32_internal.h"

#include "ui/dialog.h"

#include "resources/program_icon.h"

namespace morvane {

namespace {

Dialog* DialogOf(HWND hwnd) { return reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER)); }

int ControlIdFromCommand(WPARAM wParam) { return static_cast<short>(LOWORD(wParam)); }

// Posted from WM_INITDIALOG: the dialog manager's modal loop dispatches it
// once that loop runs, which is when the modal observer hears of the run.
constexpr UINT LOOP_STARTED = WM_APP + 0x3FFE;

}  // namespace

Dialog::Impl& DialogAccess::Of(const Dialog& dialog) { return *dialog.impl; }

HWND WindowOf(const Dialog& dialog) { return DialogAccess::Of(dialog).hwnd; }

ControlSlot* SlotOfWindow(const Dialog& dialog, HWND control) {
  for (const auto& slot : DialogAccess::Of(dialog).controls) {
    if (slot->hwnd == control && control != nullptr) return slot.get();
  }
  return nullptr;
}

// Children are created in template order, each after the previous in the
// z-order, so walking them pairs each window with its template entry.
void DialogAccess::CollectControls(Dialog& dialog, HWND window) {
  Dialog::Impl& impl = *dialog.impl;
  impl.hwnd = window;
  HWND child = GetWindow(impl.hwnd, GW_CHILD);
  for (const ControlTemplate& c : impl.tmpl->controls) {
    auto slot = ControlSlot::For(c);
    slot->dialog = &dialog;
    slot->hwnd = child;
    if (child != nullptr) {
      SubclassControl(*slot);
      if (slot->kind == ControlKind::ListView) PrepareListView(*slot);
      child = GetWindow(child, GW_HWNDNEXT);
    }
    impl.controls.push_back(std::move(slot));
  }
}

void DialogAccess::ForgetWindow(Dialog& dialog) {
  Dialog::Impl& impl = *dialog.impl;
  for (auto& slot : impl.controls) {
    if (slot->hwnd != nullptr) UnsubclassControl(*slot);
    ReleaseLook(*slot);
    slot->hwnd = nullptr;
    slot->edit = nullptr;
    slot->list = nullptr;
  }
  impl.controls.clear();
  impl.timers.clear();
  impl.toolTips = nullptr;
  impl.hwnd = nullptr;
}

INT_PTR CALLBACK LayerDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

INT_PTR CALLBACK LayerDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    DialogAccess::CollectControls(*dialog, hwnd);
    const bool focusFirst = dialog->OnInitDialog();
    DialogAccess::Of(*dialog).initialised = true;
    // The first tab stop gets the focus through the dialog manager, so a push
    // button there becomes the default one and Enter presses it.
    HWND first = focusFirst ? GetNextDlgTabItem(hwnd, nullptr, FALSE) : nullptr;
    if (first != nullptr) SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    if (HasModalObserver()) PostMessageW(hwnd, LOOP_STARTED, 0, 0);
    return FALSE;
  }
  Dialog* dialog = DialogOf(hwnd);
  if (dialog == nullptr) return FALSE;
  switch (message) {
    case LOOP_STARTED:
      if (dialog->IsRunningModal() && !DialogAccess::Of(*dialog).observed) {
        DialogAccess::Of(*dialog).observed = true;
        NotifyModalObserver(*dialog, true);
      }
      return TRUE;
    case WM_COMMAND:
      // Clicks, Enter, Esc and mnemonics arrive as BN_CLICKED; edit
      // notifications are not commands of the dialog.
      if (HIWORD(wParam) == BN_CLICKED) dialog->OnCommand(ControlIdFromCommand(wParam));
      return TRUE;
    case WM_TIMER: {
      const int id = static_cast<int>(wParam);
      if (dialog->IsTimerRunning(id)) dialog->OnTimer(id);
      return TRUE;
    }
    case LIST_SELECTION_SETTLED:
      SettleListSelection(*dialog, reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_NOTIFY:
      return HandleListNotify(*dialog, *reinterpret_cast<const NMHDR*>(lParam)) ? TRUE : FALSE;
    case WM_CTLCOLORSTATIC:
      // A dialog procedure answers this one with the brush itself.
      return reinterpret_cast<INT_PTR>(
          LookColours(*dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_CLOSE:
      dialog->OnCancel();
      return TRUE;
    case WM_HELP:
      return TRUE;  // F1 opens no help
    case WM_NCDESTROY:
      DialogAccess::ForgetWindow(*dialog);
      SetWindowLongPtrW(hwnd, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------------------

Dialog::~Dialog() {
  if (impl->hwnd != nullptr) DestroyWindow(impl->hwnd);
}

int Dialog::DoModal() {
  if (impl->hwnd != nullptr) return -1;
  if (!impl->StartRun()) return -1;

  Dialog* owner = impl->RunOwner(*this);
  HWND ownerWindow = owner != nullptr ? owner->impl->hwnd : nullptr;
  // A main window under a modal dialog is disabled: a dialog it owned would
  // hand the activation to it on closing, and so to no window at all. The
  // dialog belongs to the modal one on top instead.
  if (ownerWindow != nullptr && !IsWindowEnabled(ownerWindow)) {
    HWND popup = GetLastActivePopup(ownerWindow);
    if (popup == nullptr || popup == ownerWindow || !IsWindowEnabled(popup)) popup = GetActiveWindow();
    if (popup != nullptr && IsWindowEnabled(popup) && IsWindowVisible(popup)) ownerWindow = popup;
  }

  impl->initialised = false;
  impl->observed = false;
  const std::vector<WORD> data = BuildDialogTemplate(*impl->tmpl);
  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(data.data()),
                              ownerWindow, LayerDialogProc, reinterpret_cast<LPARAM>(this));
  impl->initialised = false;
  if (impl->observed) {
    impl->observed = false;
    NotifyModalObserver(*this, false);
  }
  if (impl->hwnd != nullptr) DialogAccess::ForgetWindow(*this);
  return result == -1 ? -1 : impl->result;
}

void Dialog::EndDialog(int result) {
  if (impl->hwnd == nullptr) return;
  impl->ended = true;
  impl->result = result;
  ::EndDialog(impl->hwnd, result);
}

bool Dialog::HasWindow() const { return impl->hwnd != nullptr; }
bool Dialog::IsRunningModal() const { return impl->hwnd != nullptr && impl->initialised && !impl->ended; }

void Dialog::SetCaption(const std::string& text) {
  if (impl->hwnd != nullptr) SetWindowTextW(impl->hwnd, Wide(text).c_str());
}

std::string Dialog::Caption() const { return WindowTextOf(impl->hwnd); }

void Dialog::CenterWindow() {
  if (impl->hwnd == nullptr) return;
  RECT area{};
  HWND ownerWindow = GetWindow(impl->hwnd, GW_OWNER);
  if (ownerWindow != nullptr && IsWindowVisible(ownerWindow)) {
    GetWindowRect(ownerWindow, &area);
  } else {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(impl->hwnd, MONITOR_DEFAULTTOPRIMARY), &info)) return;
    area = info.rcWork;
  }
  RECT own{};
  GetWindowRect(impl->hwnd, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  SetWindowPos(impl->hwnd, nullptr, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Dialog::SetVisible(bool visible) {
  if (impl->hwnd != nullptr) ShowWindow(impl->hwnd, visible ? SW_SHOW : SW_HIDE);
}

bool Dialog::IsVisible() const { return impl->hwnd != nullptr && IsWindowVisible(impl->hwnd); }

void Dialog::SetIcon(int iconId, bool large) {
  if (impl->hwnd == nullptr || iconId != PROGRAM_ICON_ID) return;
  SendMessageW(impl->hwnd, WM_SETICON, large ? ICON_BIG : ICON_SMALL,
               reinterpret_cast<LPARAM>(ProgramIconHandle(large)));
}

void Dialog::InvalidateWindow() {
  if (impl->hwnd != nullptr) InvalidateRect(impl->hwnd, nullptr, TRUE);
}

// Each size loaded once and kept for the program's life. A shared load would
// hand every later shared load of the resource (the icon controls' too) the
// first size loaded, whatever size they ask for.
HICON ProgramIconHandle(bool large) {
  static HICON icons[2] = {};
  HICON& icon = icons[large ? 1 : 0];
  if (icon == nullptr) {
    const int size = GetSystemMetrics(large ? SM_CXICON : SM_CXSMICON);
    icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PROGRAM_ICON_ID), IMAGE_ICON,
                                         size, size, LR_DEFAULTCOLOR));
  }
  return icon;
}

}  // namespace morvane
