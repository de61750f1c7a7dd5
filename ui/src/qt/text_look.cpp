// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads for a control, and a static text's colours
// and weight.

#include <QFont>
#include <QPalette>
#include <QWidget>

#include "backend.h"
#include "window_internal.h"

namespace morvane {

void backend::ApplyAccessibleName(ControlSlot& slot) { slot.widget->setAccessibleName(ToQt(slot.accessibleName)); }

void backend::ApplyLook(ControlSlot& slot) {
  QWidget* w = slot.widget;
  const TextLook& look = slot.look;
  // Built on empty palettes and fonts: what the look leaves alone stays the window's.
  QPalette palette;
  if (look.foreground) palette.setColor(QPalette::WindowText, QColor::fromRgb(*look.foreground));
  if (look.background) palette.setColor(QPalette::Window, QColor::fromRgb(*look.background));
  w->setPalette(palette);
  QFont font;
  if (look.bold) font.setBold(true);
  if (look.sizePercent != 100) {
    const QFont base = w->parentWidget()->font();
    if (base.pointSizeF() > 0) {
      font.setPointSizeF(base.pointSizeF() * look.sizePercent / 100.0);
    } else {
      font.setPixelSize(std::max(1, base.pixelSize() * look.sizePercent / 100));
    }
  }
  w->setFont(font);
}

}  // namespace morvane
