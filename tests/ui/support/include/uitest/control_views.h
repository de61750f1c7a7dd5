// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads what the window of a dialog shows of its check boxes, list views and
// static texts, on either backend, and a small dialog that holds one of each.

#include <span>
#include <string>
#include <vector>

#include "resources/control_ids.h"
#include "resources/dialog_templates.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace morvane {

namespace uitest {

inline constexpr int DIALOG_CONTROLS_PROBE = 990;
inline constexpr int IDC_PROBE_BACKUP = 2001;
inline constexpr int IDC_PROBE_VERIFY = 2002;  // disabled in the template
inline constexpr int IDC_PROBE_STATE = 2003;
inline constexpr int IDC_PROBE_LIST = 2004;

// In tab order: check box, disabled check box, state text, list, Start, Stop.
inline constexpr ControlTemplate CONTROLS_PROBE_CONTROLS[] = {
    {IDC_PROBE_BACKUP, ControlKind::AutoCheckBox, "&Backup first", 7, 7, 90, 10, CTL_TAB_STOP | CTL_GROUP},
    {IDC_PROBE_VERIFY, ControlKind::AutoCheckBox, "&Verify after the restart", 7, 20, 110, 10,
     CTL_TAB_STOP | CTL_DISABLED},
    {IDC_PROBE_STATE, ControlKind::StaticText, "WAITING", 130, 7, 120, 24, CTL_NO_PREFIX},
    {IDC_PROBE_LIST, ControlKind::ListView, "", 7, 36, 243, 120, CTL_TAB_STOP | CTL_BORDER},
    {IDOK, ControlKind::DefaultPushButton, "&Start", 146, 162, 50, 14, CTL_TAB_STOP},
    {IDCANCEL, ControlKind::PushButton, "S&top", 200, 162, 50, 14, CTL_TAB_STOP},
};

inline constexpr DialogTemplate CONTROLS_PROBE = {
    DIALOG_CONTROLS_PROBE,  "Controls", 257, 183, DLG_CAPTION | DLG_SYSTEM_MENU | DLG_MODAL_FRAME, "宋体", 9,
    std::span<const ControlTemplate>(CONTROLS_PROBE_CONTROLS)};

// A static text as drawn: its colours as 0xRRGGBB, its weight, and its font's
// height as a percentage of the dialog font's, rounded.
struct LookShown {
  Rgb foreground = 0;
  Rgb background = 0;
  bool bold = false;
  int sizePercent = 0;
};
LookShown TextLookShown(const Dialog& dialog, int id);

// The name a screen reader is given for the control.
std::string AccessibleNameShown(const Dialog& dialog, int id);

// A list view's column headings, the text it shows in a cell (asked of its
// source as painting would), and its selected row (-1 for none).
std::vector<std::string> ListHeadingsShown(const Dialog& dialog, int id);
std::string ListCellShown(const Dialog& dialog, int id, int row, int column);
int ListSelectionShown(const Dialog& dialog, int id);

}  // namespace uitest

}  // namespace morvane
