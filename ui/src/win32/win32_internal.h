// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Win32 backend's files share: the running dialog's record, the
// UTF-8/UTF-16 conversion (base/utf16.h), the template builder and the hooks
// on control windows.

#include "base/utf16.h"
#include "dialog_impl.h"
#include "resources/dialog_templates.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/prompts.h"
#include "ui/virtual_keys.h"
#include "windows_api.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

std::string WindowTextOf(HWND hwnd);

// The in-memory DLGTEMPLATEEX for a template, as 16-bit words (DWORD
// aligned when the vector's storage is). Positions stay in dialog units.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t);

// Window and extended styles of a control, as written into the template.
DWORD ControlWindowStyle(const ControlTemplate& c);
DWORD DialogWindowStyle(const DialogTemplate& t);

// Hooks the layer needs on a control's window (Edit key hooks, Enter on the cancel button).
void SubclassControl(ControlSlot& slot);
void UnsubclassControl(ControlSlot& slot);

// "desc|pattern|...||" -> "desc\0pattern\0...\0\0" for OPENFILENAMEW.
std::wstring Win32FilterFromFilterString(const std::string& filter);
DWORD FileDialogFlags(const FileRequest& request);

// The layer's own access to a dialog's window record (a friend of Dialog).
struct DialogAccess {
  static Dialog::Impl& Of(const Dialog& dialog);
  static void CollectControls(Dialog& dialog, HWND window);
  static void ForgetWindow(Dialog& dialog);
};

HWND WindowOf(const Dialog& dialog);
// The record of the dialog's control with that window, nullptr if none.
ControlSlot* SlotOfWindow(const Dialog& dialog, HWND control);

// List views: made ready once created, their notifications answered.
void PrepareListView(ControlSlot& slot);
// true when the notification was a list view's and is answered (its result,
// if any, in the dialog's DWLP_MSGRESULT).
bool HandleListNotify(Dialog& dialog, const NMHDR& header);
// Posted to the dialog by a list view whose row lost the selection; lParam is
// the list's window.
inline constexpr UINT LIST_SELECTION_SETTLED = WM_APP + 0x3FFD;
void SettleListSelection(Dialog& dialog, HWND list);
// WM_CTLCOLORSTATIC for a static text with a look: sets hdc's colours and
// gives the background brush; nullptr leaves the control to the platform.
HBRUSH LookColours(const Dialog& dialog, HDC hdc, HWND control);
// Deletes what a look made; the control's window is gone or keeps no reference.
void ReleaseLook(ControlSlot& slot);
// The tooltip text of a control of the dialog, "" when it has none.
std::string ToolTipText(const Dialog& dialog, HWND control);
HICON ProgramIconHandle(bool large);

}  // namespace morvane
