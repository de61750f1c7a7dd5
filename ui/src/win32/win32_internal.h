// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layer's Win32 side of a running dialog: the window handle, the record
// of each control created from the template, and the UTF-8/UTF-16 helper.

// The layer's headers come first: windows.h defines IDOK, IDCANCEL and the
// VK_ codes as macros with the same values, and MessageBox as a macro.
#include "resources/dialog_templates.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/prompts.h"
#include "ui/virtual_keys.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#undef MessageBox

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class Edit;

// The one place where texts cross between UTF-8 (inside) and UTF-16 (the W calls).
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

std::string WindowTextOf(HWND hwnd);

struct ControlSlot {
  int id = NO_CONTROL_ID;
  ControlKind kind = ControlKind::StaticText;
  unsigned style = 0;
  HWND hwnd = nullptr;  // nullptr once the window is gone
  Dialog* dialog = nullptr;
  Edit* edit = nullptr;  // the bound Edit wrapper, for its key hooks
  // The key press already offered to PreTranslateKeyDown by the dialog
  // manager's WM_GETDLGCODE, so it is offered once only.
  bool offeredValid = false;
  MSG offered{};
  bool offeredTaken = false;
};

struct Dialog::Impl {
  int templateId;
  Dialog* owner;
  const DialogTemplate* tmpl = nullptr;
  HWND hwnd = nullptr;
  HWND toolTips = nullptr;  // made on the first tooltip, owned by hwnd
  std::vector<std::shared_ptr<ControlSlot>> controls;
  std::set<int> timers;
  bool initialised = false;  // OnInitDialog has returned
  bool ended = false;
  int result = 0;

  Impl(int id, Dialog* ownerDialog) : templateId(id), owner(ownerDialog) {}

  ControlSlot* Find(int id) const {
    for (const auto& slot : controls) {
      if (slot->id == id) return slot.get();
    }
    return nullptr;
  }
};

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
// The tooltip text of a control of the dialog, "" when it has none.
std::string ToolTipText(const Dialog& dialog, HWND control);
HICON ProgramIconHandle(bool large);

}  // namespace morvane
