// SPDX-License-Identifier: GPL-3.0-or-later
// One control's state through its Qt widget.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QProgressBar>

#include "backend.h"
#include "window_internal.h"

namespace morvane {

void backend::Show(ControlSlot& slot, bool show) { slot.widget->setVisible(show); }

// isHidden, not isVisible: the control's own state, whether or not the dialog is shown yet.
bool backend::IsVisible(const ControlSlot& slot) { return !slot.widget->isHidden(); }

void backend::Enable(ControlSlot& slot, bool enable) { slot.widget->setEnabled(enable); }
bool backend::IsEnabled(const ControlSlot& slot) { return slot.widget->isEnabled(); }
void backend::Focus(ControlSlot& slot) { slot.widget->setFocus(Qt::OtherFocusReason); }
void backend::Repaint(ControlSlot& slot) { slot.widget->repaint(); }

void backend::SetToolTip(ControlSlot& slot, const std::string& text) {
  // Rich text that holds the text escaped: a device's own name may hold '<' or '&'.
  const QString lines = ToQt(text).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
  slot.widget->setToolTip(text.empty() ? QString() : QStringLiteral("<qt>") + lines + QStringLiteral("</qt>"));
}

void backend::SetProgress(ControlSlot& slot, int pos) {
  if (auto* p = qobject_cast<QProgressBar*>(slot.widget)) p->setValue(pos);
}

int backend::Progress(const ControlSlot& slot) {
  auto* p = qobject_cast<QProgressBar*>(slot.widget);
  return p ? p->value() : 0;
}

bool backend::IsChecked(const ControlSlot& slot) {
  auto* b = qobject_cast<QAbstractButton*>(slot.widget);
  return b != nullptr && b->isChecked();
}

void backend::SetChecked(ControlSlot& slot, bool checked) {
  if (auto* b = qobject_cast<QAbstractButton*>(slot.widget)) b->setChecked(checked);
}

void backend::SetRadioChecks(const std::vector<ControlSlot*>& buttons, int index) {
  // An exclusive group cannot clear its last checked button; lift that while setting.
  QButtonGroup* group = buttons.empty() ? nullptr : buttons.front()->radioGroup;
  if (group != nullptr) group->setExclusive(false);
  for (std::size_t i = 0; i < buttons.size(); ++i) SetChecked(*buttons[i], static_cast<int>(i) == index);
  if (group != nullptr) group->setExclusive(true);
}

}  // namespace morvane
