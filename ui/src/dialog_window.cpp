// The dialog window's own rules: closing, and the keys a dialog handles
// itself (Esc, Enter, F1) before its controls see them.

#include <QCloseEvent>
#include <QKeyEvent>

#include "ui/dialog.h"
#include "ui/qt_bridge.h"
#include "ui/virtual_keys.h"
#include "window_internal.h"

namespace {

bool IsPushButton(const ControlSlot& slot) {
  return slot.kind == ControlKind::PushButton || slot.kind == ControlKind::DefaultPushButton;
}

}  // namespace

ControlSlot* DialogWindow::SlotOf(const QObject* widget) const {
  for (const auto& slot : controls) {
    if (slot->widget == widget) return slot.get();
  }
  return nullptr;
}

// Qt's own ending paths are routed into the dialog's handlers so overrides see them. accept goes
// through OnCommand(IDOK), which reaches OnOK by default.
void DialogWindow::done(int result) { dialog.EndDialog(result); }
void DialogWindow::reject() { dialog.OnCancel(); }
void DialogWindow::accept() { dialog.OnCommand(IDOK); }

// The close is ignored so Qt does not hide the window itself; the close box becomes OnCancel,
// which decides whether the dialog ends.
void DialogWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  dialog.OnCancel();
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const unsigned vk = VirtualKeyFromQtKey(key->key(), static_cast<unsigned>(key->modifiers().toInt()));
  ControlSlot* target = SlotOf(watched);
  // The watched edit's PreTranslateKeyDown sees the key first; returning true consumes it before
  // the dialog's own keys and the control.
  if (target != nullptr && target->edit != nullptr && target->edit->PreTranslateKeyDown(vk)) return true;
  switch (vk) {
    case VK_ESCAPE:
      dialog.OnCancel();
      return true;
    case VK_RETURN: {
      ControlSlot* focus = SlotOf(focusWidget());
      // A multi-line edit that wants Return keeps Enter, e.g. as a new line.
      if (focus != nullptr && focus->TakesReturn()) return false;
      // A disabled focused button still consumes Enter, so the key never falls through to the
      // default button.
      if (focus != nullptr && IsPushButton(*focus) && focus->id != NO_CONTROL_ID &&
          dialog.EnterPressesFocusedButton()) {
        if (focus->widget->isEnabled()) dialog.OnCommand(focus->id);
        return true;
      }
      // The first default push button in template order takes Enter, and the key is consumed even
      // when that button is disabled. OnCommand(IDOK) is reached only when no default button
      // exists.
      for (const auto& slot : controls) {
        if (slot->kind == ControlKind::DefaultPushButton) {
          if (slot->widget->isEnabled()) dialog.OnCommand(slot->id);
          return true;
        }
      }
      dialog.OnCommand(IDOK);
      return true;
    }
    case VK_F1:
      return true;  // no help
    default:
      return false;
  }
}
