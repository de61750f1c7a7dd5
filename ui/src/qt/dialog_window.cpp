// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog window's own rules: closing, and the keys a dialog handles
// itself (Esc, Enter, F1) before its controls see them.

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

#include "ui/dialog.h"
#include "ui/qt_bridge.h"
#include "ui/virtual_keys.h"
#include "window_internal.h"

namespace morvane {

namespace {

// The character after the single '&' of a caption, lower-cased; null if none.
QChar MnemonicOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1].toLower();
    ++i;
  }
  return {};
}

}  // namespace

ControlSlot* DialogWindow::SlotOf(const QObject* widget) const {
  for (const auto& slot : controls) {
    if (slot->widget == widget) return slot.get();
  }
  return nullptr;
}

void DialogWindow::done(int result) { dialog.EndDialog(result); }
void DialogWindow::reject() { dialog.OnCancel(); }
void DialogWindow::accept() { dialog.OnCommand(IDOK); }

void DialogWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  dialog.OnCancel();
}

bool DialogWindow::PressMnemonic(const QKeyEvent& key) {
  // As in platform dialogs: a control that takes no characters (anything but
  // an edit or a list) lets the bare mnemonic letter press its button.
  const ControlSlot* focus = SlotOf(focusWidget());
  if (focus == nullptr || focus->kind == ControlKind::Edit || focus->kind == ControlKind::ListView) return false;
  if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
  const QString text = key.text();
  if (text.size() != 1 || !text[0].isPrint()) return false;
  const QChar typed = text[0].toLower();
  for (const auto& slot : controls) {
    if (slot->kind == ControlKind::StaticText) {
      // A label's letter gives the focus to its buddy, the control after it.
      auto* label = static_cast<QLabel*>(slot->widget);
      QWidget* buddy = label->buddy();
      if (buddy == nullptr || MnemonicOf(label->text()) != typed || !buddy->isEnabled() || buddy->isHidden()) continue;
      buddy->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    const bool button = slot->IsPushButton() || slot->kind == ControlKind::AutoRadioButton ||
                        slot->kind == ControlKind::AutoCheckBox;
    if (!button || slot->id == NO_CONTROL_ID || !slot->widget->isEnabled() || slot->widget->isHidden()) continue;
    if (MnemonicOf(static_cast<QAbstractButton*>(slot->widget)->text()) != typed) continue;
    if (slot->IsPushButton()) {
      dialog.OnCommand(slot->id);
    } else {
      slot->widget->setFocus(Qt::ShortcutFocusReason);
      static_cast<QAbstractButton*>(slot->widget)->click();
    }
    return true;
  }
  return false;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // A key pressed with Alt is a system key: mnemonics and the window manager
  // have it; neither the edits' hooks nor the dialog's own keys see it.
  if ((key->modifiers() & Qt::AltModifier) != 0) return false;
  const unsigned vk = VirtualKeyOfEvent(*key);
  ControlSlot* target = SlotOf(watched);
  if (target != nullptr && target->edit != nullptr && target->edit->PreTranslateKeyDown(vk)) return true;
  switch (vk) {
    case VK_ESCAPE:
      dialog.OnCancel();
      return true;
    case VK_RETURN: {
      ControlSlot* focus = SlotOf(focusWidget());
      if (focus != nullptr && focus->TakesReturn()) return false;
      if (focus != nullptr && focus->IsPushButton() && focus->id != NO_CONTROL_ID) {
        const bool guardedCancel = focus->id == IDCANCEL && !dialog.EnterPressesFocusedButton();
        if (!guardedCancel && focus->widget->isEnabled()) dialog.OnCommand(focus->id);
        return true;
      }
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
      return PressMnemonic(*key);
  }
}

}  // namespace morvane
