// SPDX-License-Identifier: GPL-3.0-or-later
// The edit widgets' key hooks: each key press reaches the bound Edit wrapper.

#include <QKeyEvent>

#include <algorithm>

#include "ui/controls.h"
#include "ui/qt_bridge.h"
#include "ui/virtual_keys.h"
#include "window_internal.h"

namespace morvane {

void NotifyKeyDown(ControlSlot& slot, const QKeyEvent& event) {
  // A key pressed with Alt is a system key, which an edit never receives.
  if (slot.edit == nullptr || (event.modifiers() & Qt::AltModifier) != 0) return;
  const unsigned vk = VirtualKeyOfEvent(event);
  const unsigned repeat = static_cast<unsigned>(std::max(1, event.count()));
  slot.edit->OnKeyDown(vk, repeat, event.isAutoRepeat() ? KEY_FLAG_REPEAT : 0u);
}

void LineEditWidget::keyPressEvent(QKeyEvent* event) {
  QLineEdit::keyPressEvent(event);
  NotifyKeyDown(slot, *event);
}

void TextEditWidget::keyPressEvent(QKeyEvent* event) {
  QPlainTextEdit::keyPressEvent(event);
  if (slot.TakesReturn()) event->accept();  // keeps every key, Enter included, from the dialog
  NotifyKeyDown(slot, *event);
}

}  // namespace morvane
