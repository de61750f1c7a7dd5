// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls.h"

#include <QAbstractButton>
#include <QProgressBar>

#include <algorithm>

#include "ui/qt_bridge.h"
#include "window_internal.h"

namespace morvane {

ControlWrapper::ControlWrapper() = default;
ControlWrapper::~ControlWrapper() = default;

void ControlWrapper::Attach(const std::shared_ptr<ControlSlot>& s) { slot = s; }

std::shared_ptr<ControlSlot> ControlWrapper::Slot() const {
  auto s = slot.lock();
  return (s && s->widget != nullptr) ? s : nullptr;
}

bool ControlWrapper::IsAttached() const { return Slot() != nullptr; }

int ControlWrapper::Id() const {
  auto s = Slot();
  return s ? s->id : NO_CONTROL_ID;
}

void ControlWrapper::Show(bool show) {
  if (auto s = Slot()) s->widget->setVisible(show);
}

bool ControlWrapper::IsVisible() const {
  auto s = Slot();
  // Visible as the control's own style says, even while the dialog is not yet shown.
  return s && !s->widget->isHidden();
}

void ControlWrapper::Enable(bool enable) {
  if (auto s = Slot()) s->widget->setEnabled(enable);
}

bool ControlWrapper::IsEnabled() const {
  auto s = Slot();
  return s && s->widget->isEnabled();
}

void ControlWrapper::SetFocus() {
  if (auto s = Slot()) s->widget->setFocus(Qt::OtherFocusReason);
}

void ControlWrapper::Repaint() {
  if (auto s = Slot()) s->widget->repaint();
}

void ControlWrapper::SetText(const std::string& text) {
  if (auto s = Slot()) SetSlotText(*s, text);
}

void ControlWrapper::SetToolTip(const std::string& text) {
  // Rich text that holds the text escaped: a device's own name may hold '<' or '&'.
  if (auto s = Slot()) {
    const QString lines = ToQt(text).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    s->widget->setToolTip(text.empty() ? QString() : QStringLiteral("<qt>") + lines + QStringLiteral("</qt>"));
  }
}

std::string ControlWrapper::Text() const {
  auto s = Slot();
  return s ? WidgetText(s->widget) : std::string();
}

void ProgressBar::SetPos(int pos) {
  auto s = Slot();
  if (!s) return;
  if (auto* p = qobject_cast<QProgressBar*>(s->widget)) p->setValue(std::clamp(pos, p->minimum(), p->maximum()));
}

int ProgressBar::Pos() const {
  auto s = Slot();
  if (!s) return 0;
  auto* p = qobject_cast<QProgressBar*>(s->widget);
  return p ? p->value() : 0;
}

bool Button::IsChecked() const {
  auto s = Slot();
  if (!s) return false;
  auto* b = qobject_cast<QAbstractButton*>(s->widget);
  return b != nullptr && b->isChecked();
}

void Button::SetChecked(bool checked) {
  auto s = Slot();
  if (!s) return;
  if (auto* b = qobject_cast<QAbstractButton*>(s->widget)) b->setChecked(checked);
}

Edit::~Edit() {
  if (auto s = Slot(); s && s->edit == this) s->edit = nullptr;
}

void Edit::Attach(const std::shared_ptr<ControlSlot>& s) {
  ControlWrapper::Attach(s);
  if (s && s->kind == ControlKind::Edit) s->edit = this;
}

void Edit::OnKeyDown(unsigned, unsigned, unsigned) {}
bool Edit::PreTranslateKeyDown(unsigned) { return false; }

}  // namespace morvane
