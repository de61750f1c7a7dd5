// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog's bookkeeping and its operations on controls by id, the same on
// every backend.

#include "dialog_state.h"

#include "backend.h"
#include "dialog_impl.h"
#include "ui/application.h"

namespace morvane {

// Runs at the start of each run, so a reused dialog again starts with ended false and result 0.
// The caller's own template takes precedence over lookup by id.
bool DialogState::StartRun() {
  tmpl = given != nullptr ? given : FindDialogTemplate(templateId);
  ended = false;
  result = 0;
  return tmpl != nullptr;
}

ControlSlot* DialogState::Find(int id) const {
  for (const auto& slot : controls) {
    if (slot->id == id) return slot.get();
  }
  return nullptr;
}

// Without an owner it falls back to the application's MainWindow, which prefers the active main
// window. When that is this dialog itself, the result is nullptr.
Dialog* DialogState::RunOwner(const Dialog& self) const {
  Dialog* runOwner = owner;
  if (runOwner == nullptr && Application::Current() != nullptr) runOwner = Application::Current()->MainWindow();
  return runOwner != &self ? runOwner : nullptr;
}

Dialog::Dialog(int templateId, Dialog* owner) : impl(std::make_unique<Impl>(templateId, owner)) {}
Dialog::Dialog(const DialogTemplate& dialogTemplate, Dialog* owner)
    : impl(std::make_unique<Impl>(dialogTemplate, owner)) {}

int Dialog::TemplateId() const { return impl->templateId; }

// These three act only on a control that exists. An unknown id, or a control not yet made, does
// nothing, and the read gives "".
void Dialog::SetControlText(int id, const std::string& text) {
  ControlSlot* slot = impl->Find(id);
  if (slot != nullptr && slot->Exists()) backend::SetText(*slot, text);
}

std::string Dialog::ControlText(int id) const {
  ControlSlot* slot = impl->Find(id);
  return (slot != nullptr && slot->Exists()) ? backend::Text(*slot) : std::string();
}

void Dialog::SetControlFocus(int id) {
  ControlSlot* slot = impl->Find(id);
  if (slot != nullptr && slot->Exists()) backend::Focus(*slot);
}

}  // namespace morvane
