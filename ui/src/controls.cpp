// SPDX-License-Identifier: GPL-3.0-or-later
// The control wrappers, the same on every backend: a wrapper acts through
// the backend only while its control exists.

#include "ui/controls.h"

#include <algorithm>

#include "backend.h"
#include "control_slot.h"

namespace morvane {

ControlWrapper::ControlWrapper() = default;
ControlWrapper::~ControlWrapper() = default;

void ControlWrapper::Attach(const std::shared_ptr<ControlSlot>& s) { slot = s; }

std::shared_ptr<ControlSlot> ControlWrapper::Slot() const {
  auto s = slot.lock();
  return (s && s->Exists()) ? s : nullptr;
}

bool ControlWrapper::IsAttached() const { return Slot() != nullptr; }

int ControlWrapper::Id() const {
  auto s = Slot();
  return s ? s->id : NO_CONTROL_ID;
}

void ControlWrapper::Show(bool show) {
  if (auto s = Slot()) backend::Show(*s, show);
}

bool ControlWrapper::IsVisible() const {
  auto s = Slot();
  return s && backend::IsVisible(*s);
}

void ControlWrapper::Enable(bool enable) {
  if (auto s = Slot()) backend::Enable(*s, enable);
}

bool ControlWrapper::IsEnabled() const {
  auto s = Slot();
  return s && backend::IsEnabled(*s);
}

void ControlWrapper::SetFocus() {
  if (auto s = Slot()) backend::Focus(*s);
}

void ControlWrapper::Repaint() {
  if (auto s = Slot()) backend::Repaint(*s);
}

void ControlWrapper::SetText(const std::string& text) {
  if (auto s = Slot()) backend::SetText(*s, text);
}

std::string ControlWrapper::Text() const {
  auto s = Slot();
  return s ? backend::Text(*s) : std::string();
}

void ControlWrapper::SetToolTip(const std::string& text) {
  if (auto s = Slot()) backend::SetToolTip(*s, text);
}

void ProgressBar::SetPos(int pos) {
  if (auto s = Slot()) backend::SetProgress(*s, std::clamp(pos, 0, 100));
}

int ProgressBar::Pos() const {
  auto s = Slot();
  return s ? backend::Progress(*s) : 0;
}

bool Button::IsChecked() const {
  auto s = Slot();
  return s && backend::IsChecked(*s);
}

void Button::SetChecked(bool checked) {
  if (auto s = Slot()) backend::SetChecked(*s, checked);
}

Edit::~Edit() {
  auto s = Slot();
  if (s && s->edit == this) s->edit = nullptr;
}

void Edit::Attach(const std::shared_ptr<ControlSlot>& s) {
  ControlWrapper::Attach(s);
  if (s && s->kind == ControlKind::Edit) s->edit = this;
}

void Edit::OnKeyDown(unsigned, unsigned, unsigned) {}
bool Edit::PreTranslateKeyDown(unsigned) { return false; }

}  // namespace morvane
