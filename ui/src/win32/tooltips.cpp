// SPDX-License-Identifier: GPL-3.0-or-later
// Tooltips on Win32: one tooltip control per dialog window, holding one tool
// per control that has a text.

#include "win32_internal.h"

#include "backend.h"

namespace morvane {

namespace {

// A width makes the control break lines at "\r\n"; longer lines wrap.
constexpr LPARAM TIP_WIDTH_PX = 480;

HWND ToolTipsOf(const Dialog& dialog) {
  auto& impl = DialogAccess::Of(dialog);
  if (impl.toolTips == nullptr && impl.hwnd != nullptr) {
    // Owned by the dialog, so it goes when the dialog's window goes.
    impl.toolTips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, impl.hwnd, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    if (impl.toolTips != nullptr) SendMessageW(impl.toolTips, TTM_SETMAXTIPWIDTH, 0, TIP_WIDTH_PX);
  }
  return impl.toolTips;
}

std::wstring WithCrLf(const std::string& text) {
  std::wstring wide;
  for (wchar_t ch : Wide(text)) {
    if (ch == L'\n' && (wide.empty() || wide.back() != L'\r')) wide += L'\r';
    wide += ch;
  }
  return wide;
}

}  // namespace

void backend::SetToolTip(ControlSlot& slot, const std::string& text) {
  if (slot.dialog == nullptr) return;
  HWND tips = ToolTipsOf(*slot.dialog);
  if (tips == nullptr) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(slot.hwnd);
  tool.uId = reinterpret_cast<UINT_PTR>(slot.hwnd);
  SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  std::wstring wide = WithCrLf(text);
  if (wide.empty()) return;
  tool.lpszText = wide.data();  // the control keeps its own copy
  SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string ToolTipText(const Dialog& dialog, HWND control) {
  HWND tips = DialogAccess::Of(dialog).toolTips;
  if (tips == nullptr) return {};
  wchar_t buffer[1024] = {};
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = buffer;
  SendMessageW(tips, TTM_GETTEXTW, sizeof buffer / sizeof buffer[0], reinterpret_cast<LPARAM>(&tool));
  return Utf8(buffer);
}

}  // namespace morvane
