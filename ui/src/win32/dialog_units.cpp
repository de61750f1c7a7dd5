// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog font's base units measured with GDI, as the dialog manager
// measures them for a template's font.

#include "win32_internal.h"

#include "ui/dialog_units.h"

namespace morvane {

DialogBaseUnits MeasureDialogBaseUnits(const char* fontName, int pointSize) {
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, Wide(fontName).c_str());
  HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SIZE size{};
  static const wchar_t LETTERS[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(screen, LETTERS, 52, &size);
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return BaseUnitsFromMetrics(size.cx, metrics.tmHeight);
}

}  // namespace morvane
