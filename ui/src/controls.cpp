// SPDX-License-Identifier: GPL-3.0-or-later
// The control wrappers, the same on every backend: a wrapper acts through
// the backend only while its control exists.

#include "ui/controls.h"

#include <algorithm>

#include "backend.h"
#include "control_slot.h"

namespace morvane {

namespace {

// Bounds for a static text's size percent: SetLook clamps into 50..400, so 30 becomes 50 and 500
// becomes 400.
constexpr int MIN_TEXT_SIZE_PERCENT = 50;
constexpr int MAX_TEXT_SIZE_PERCENT = 400;

}  // namespace

ControlWrapper::ControlWrapper() = default;
ControlWrapper::~ControlWrapper() = default;

// Keeps only a weak reference to a slot held by the dialog's control list, so a wrapper that
// outlives a run sees no control instead of a stale one.
void ControlWrapper::Attach(const std::shared_ptr<ControlSlot>& s) { slot = s; }

// Every wrapper operation goes through here: the slot comes back only while it still lives and its
// control exists. Calls made before DoModal or after the window is gone therefore do nothing, and
// reads give "", false, 0 or -1.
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

// The name is stored on the slot before it is applied, because the backend reads the new name from
// slot.accessibleName. AccessibleName returns this stored value, not one read back from the
// platform.
void ControlWrapper::SetAccessibleName(const std::string& text) {
  if (auto s = Slot()) {
    s->accessibleName = text;
    backend::ApplyAccessibleName(*s);
  }
}

std::string ControlWrapper::AccessibleName() const {
  auto s = Slot();
  return s ? s->accessibleName : std::string();
}

// Out-of-range positions are clamped to the backend's 0..100, e.g. 150 becomes 100 and -5 becomes
// 0.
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

// Only a static text takes a look. The stored look carries the clamped size, so Look() reports 50
// after SetLook with 30.
void StaticText::SetLook(const TextLook& look) {
  auto s = Slot();
  if (!s || s->kind != ControlKind::StaticText) return;
  s->look = look;
  s->look.sizePercent = std::clamp(look.sizePercent, MIN_TEXT_SIZE_PERCENT, MAX_TEXT_SIZE_PERCENT);
  backend::ApplyLook(*s);
}

TextLook StaticText::Look() const {
  auto s = Slot();
  return s ? s->look : TextLook{};
}

// Unhooks itself only if the slot still points at this wrapper, so another ListView bound later to
// the same control keeps its link.
ListView::~ListView() {
  auto s = Slot();
  if (s && s->list == this) s->list = nullptr;
}

// The slot's back pointer is set only for a list view control; a wrapper bound to another kind
// keeps the weak link but gets no selection hook.
void ListView::Attach(const std::shared_ptr<ControlSlot>& s) {
  ControlWrapper::Attach(s);
  if (s && s->kind == ControlKind::ListView) s->list = this;
}

namespace {

// Drops slots of other kinds, so each list operation on a wrapper bound to a wrong control is a
// no-op.
std::shared_ptr<ControlSlot> ListSlot(const std::shared_ptr<ControlSlot>& s) {
  return (s && s->kind == ControlKind::ListView) ? s : nullptr;
}

}  // namespace

void ListView::SetColumns(const std::vector<ListColumn>& columns) {
  if (auto s = ListSlot(Slot())) backend::SetColumns(*s, columns);
}

std::vector<std::string> ListView::Headings() const {
  auto s = ListSlot(Slot());
  return s ? backend::Headings(*s) : std::vector<std::string>();
}

// The source pointer is stored, not copied. Setting a new source clears the selection, whereas
// RowsChanged keeps it.
void ListView::SetRowSource(const RowSource* source) {
  if (auto s = ListSlot(Slot())) {
    s->rows = source;
    backend::ResetRows(*s, false);
  }
}

void ListView::RowsChanged() {
  if (auto s = ListSlot(Slot())) backend::ResetRows(*s, true);
}

int ListView::RowCount() const {
  auto s = ListSlot(Slot());
  return s ? backend::ListRowCount(*s) : 0;
}

int ListView::SelectedRow() const {
  auto s = ListSlot(Slot());
  return s ? backend::SelectedRow(*s) : -1;
}

// quietSelection is raised around the call so the change is marked as the program's, not the
// user's. A row outside 0..count-1 is passed as -1, e.g. row 5 of 3 rows.
void ListView::SelectRow(int row) {
  auto s = ListSlot(Slot());
  if (!s) return;
  s->quietSelection = true;
  backend::SelectRow(*s, (row >= 0 && row < backend::ListRowCount(*s)) ? row : -1);
  s->quietSelection = false;
}

void ListView::OnSelectionChanged(int) {}

// As with ListView: the slot's edit pointer is cleared only when it still names this wrapper.
Edit::~Edit() {
  auto s = Slot();
  if (s && s->edit == this) s->edit = nullptr;
}

// The slot keeps a pointer to this wrapper only for an edit control; the dialog window uses it to
// call the key hooks.
void Edit::Attach(const std::shared_ptr<ControlSlot>& s) {
  ControlWrapper::Attach(s);
  if (s && s->kind == ControlKind::Edit) s->edit = this;
}

// Default hooks do nothing. Because PreTranslateKeyDown returns false, the dialog's own Esc and
// Enter handling still runs.
void Edit::OnKeyDown(unsigned, unsigned, unsigned) {}
bool Edit::PreTranslateKeyDown(unsigned) { return false; }

}  // namespace morvane
