// SPDX-License-Identifier: GPL-3.0-or-later
// A static text's colours and weight: colours answered at WM_CTLCOLORSTATIC, weight and size as a
// font of the control's own made from the dialog's.

#include "win32_internal.h"

#include "backend.h"

namespace morvane {

namespace {

COLORREF ColourRef(Rgb rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

void ReleaseLook(ControlSlot& slot) {
  if (slot.lookFont != nullptr) DeleteObject(slot.lookFont);
  if (slot.lookBrush != nullptr) DeleteObject(slot.lookBrush);
  slot.lookFont = nullptr;
  slot.lookBrush = nullptr;
}

void backend::ApplyLook(ControlSlot& slot) {
  const TextLook& look = slot.look;
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(slot.hwnd), WM_GETFONT, 0, 0));
  HFONT font = nullptr;
  if (look.bold || look.sizePercent != 100) {
    LOGFONTW description{};
    GetObjectW(dialogFont != nullptr ? dialogFont : GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    if (look.bold) description.lfWeight = FW_BOLD;
    description.lfHeight = MulDiv(description.lfHeight, look.sizePercent, 100);
    description.lfWidth = 0;
    font = CreateFontIndirectW(&description);
  }
  // The control lets go of the old font before it is deleted.
  SendMessageW(slot.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font : dialogFont), FALSE);
  HBRUSH brush = look.background ? CreateSolidBrush(ColourRef(*look.background)) : nullptr;
  ReleaseLook(slot);
  slot.lookFont = font;
  slot.lookBrush = brush;
  InvalidateRect(slot.hwnd, nullptr, TRUE);
}

HBRUSH LookColours(const Dialog& dialog, HDC hdc, HWND control) {
  const ControlSlot* slot = SlotOfWindow(dialog, control);
  if (slot == nullptr || slot->kind != ControlKind::StaticText) return nullptr;
  const TextLook& look = slot->look;
  if (!look.foreground && !look.background) return nullptr;
  SetTextColor(hdc, look.foreground ? ColourRef(*look.foreground) : GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, look.background ? ColourRef(*look.background) : GetSysColor(COLOR_BTNFACE));
  return slot->lookBrush != nullptr ? slot->lookBrush : GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace morvane
