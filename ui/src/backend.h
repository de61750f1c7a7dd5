// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the layer's shared files ask of the backend: one control's state on
// the platform, and the platform's own prompts. Each backend defines these in
// its folder; every call on a slot is made only while its control exists.

#include <string>
#include <vector>

#include "ui/controls.h"

namespace morvane {

struct ControlSlot;
class Prompts;

namespace backend {

void Show(ControlSlot& slot, bool show);
// As the control's own style says, even while the dialog is not yet shown.
bool IsVisible(const ControlSlot& slot);
void Enable(ControlSlot& slot, bool enable);
bool IsEnabled(const ControlSlot& slot);
void Focus(ControlSlot& slot);
void Repaint(ControlSlot& slot);  // at once, inside the current handler

void SetText(ControlSlot& slot, const std::string& utf8);
std::string Text(const ControlSlot& slot);
void SetToolTip(ControlSlot& slot, const std::string& utf8);  // "": none
// slot.accessibleName holds the new name ("": the control's own text).
void ApplyAccessibleName(ControlSlot& slot);
// slot.look holds the new look of a static text.
void ApplyLook(ControlSlot& slot);

// List views. slot.rows holds the source.
void SetColumns(ControlSlot& slot, const std::vector<ListColumn>& columns);
std::vector<std::string> Headings(const ControlSlot& slot);
// Takes the source's row count again; keepSelection false clears the selection.
void ResetRows(ControlSlot& slot, bool keepSelection);
int ListRowCount(const ControlSlot& slot);
int SelectedRow(const ControlSlot& slot);
void SelectRow(ControlSlot& slot, int row);  // row within the count, or -1

void SetProgress(ControlSlot& slot, int pos);  // pos within 0..100
int Progress(const ControlSlot& slot);

bool IsChecked(const ControlSlot& slot);
void SetChecked(ControlSlot& slot, bool checked);
// Checks buttons[index] of one radio group and clears the others (all of
// them when index is out of range).
void SetRadioChecks(const std::vector<ControlSlot*>& buttons, int index);

// Message boxes and file dialogs of the platform itself.
Prompts& PlatformPrompts();

}  // namespace backend

}  // namespace morvane
