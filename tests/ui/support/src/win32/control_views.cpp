// SPDX-License-Identifier: GPL-3.0-or-later
// What the Win32 windows of the newer controls show: a static text's colours
// as the dialog answers WM_CTLCOLORSTATIC on a memory DC, fonts by their
// LOGFONT, list views by their own messages.

#include "uitest/control_views.h"

#include <cstdlib>

#include "win32_internal.h"

#include <oleacc.h>

namespace morvane {

namespace uitest {

namespace {

HWND ControlOf(const Dialog& dialog, int id) {
  HWND window = morvane::WindowOf(dialog);
  return window != nullptr ? GetDlgItem(window, id) : nullptr;
}

Rgb RgbOf(COLORREF colour) {
  return (static_cast<Rgb>(GetRValue(colour)) << 16) | (static_cast<Rgb>(GetGValue(colour)) << 8) | GetBValue(colour);
}

LOGFONTW FontOf(HWND window) {
  LOGFONTW description{};
  auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  GetObjectW(font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT), sizeof description,
             &description);
  return description;
}

}  // namespace

LookShown TextLookShown(const Dialog& dialog, int id) {
  HWND control = ControlOf(dialog, id);
  if (control == nullptr) return {};
  LookShown shown;
  HDC dc = CreateCompatibleDC(nullptr);
  SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  shown.foreground = RgbOf(GetTextColor(dc));
  shown.background = RgbOf(GetBkColor(dc));
  DeleteDC(dc);
  const LOGFONTW own = FontOf(control);
  const LOGFONTW dialogFont = FontOf(GetParent(control));
  shown.bold = own.lfWeight >= FW_BOLD;
  shown.sizePercent = dialogFont.lfHeight != 0 ? MulDiv(std::abs(own.lfHeight), 100, std::abs(dialogFont.lfHeight)) : 0;
  return shown;
}

// As a screen reader asks: the control's accessible object, its name. A
// control given no name of its own reads as "" here, whatever its text. Where
// the platform took no annotation (Wine's property service keeps none) the
// layer's record is all there is to read.
std::string AccessibleNameShown(const Dialog& dialog, int id) {
  HWND control = ControlOf(dialog, id);
  const ControlSlot* slot = DialogAccess::Of(dialog).Find(id);
  if (control == nullptr || slot == nullptr || slot->accessibleName.empty()) return {};
  if (!slot->nameAnnotated) return slot->accessibleName;
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object)))) {
    return "(no accessible object)";
  }
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::string shown;
  if (SUCCEEDED(object->get_accName(self, &name)) && name != nullptr) shown = Utf8(name);
  SysFreeString(name);
  object->Release();
  return shown;
}

std::vector<std::string> ListHeadingsShown(const Dialog& dialog, int id) {
  std::vector<std::string> headings;
  HWND list = ControlOf(dialog, id);
  for (int i = 0; list != nullptr; ++i) {
    wchar_t text[256] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 256;
    if (!SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column))) break;
    headings.push_back(Utf8(text));
  }
  return headings;
}

std::string ListCellShown(const Dialog& dialog, int id, int row, int column) {
  HWND list = ControlOf(dialog, id);
  if (list == nullptr) return {};
  wchar_t text[1024] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 1024;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return Utf8(text);
}

int ListSelectionShown(const Dialog& dialog, int id) {
  HWND list = ControlOf(dialog, id);
  if (list == nullptr) return -1;
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

}  // namespace uitest

}  // namespace morvane
