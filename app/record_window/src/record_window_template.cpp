// SPDX-License-Identifier: GPL-3.0-or-later
// The record window's template: the search fields in two rows over the
// table, the status under it, the buttons bottom right.

#include "record_window/record_window.h"

namespace morvane {

namespace {

// Style shared by all eight search fields. The port field adds CTL_GROUP to it, so the group
// starts at the first field.
constexpr unsigned EDIT = CTL_TAB_STOP | CTL_BORDER | CTL_AUTO_HSCROLL;

// Each search field follows its label, and the & in the label marks its key. The first row sits at
// y 7 to 9 and the second at y 24 to 26. The table runs from y 43 for 152, ending at 195. The line
// box fills 198 to 250 and the status fills 254 to 294, level with the buttons at 280 plus 14.
// Every full-width control ends at 7 + 546 = 553, which leaves the same 7 margin on the right of
// the 560-wide window.
constexpr ControlTemplate RECORD_CONTROLS[] = {
    {NO_CONTROL_ID, ControlKind::StaticText, "&Port:", 7, 9, 34, 8, 0},
    {IDC_RECORD_PORT, ControlKind::Edit, "", 42, 7, 80, 12, EDIT | CTL_GROUP},
    {NO_CONTROL_ID, ControlKind::StaticText, "&Label:", 130, 9, 34, 8, 0},
    {IDC_RECORD_LABEL, ControlKind::Edit, "", 165, 7, 90, 12, EDIT},
    {NO_CONTROL_ID, ControlKind::StaticText, "&Operation:", 263, 9, 40, 8, 0},
    {IDC_RECORD_OPERATION, ControlKind::Edit, "", 304, 7, 60, 12, EDIT},
    {NO_CONTROL_ID, ControlKind::StaticText, "&Variant:", 372, 9, 34, 8, 0},
    {IDC_RECORD_VARIANT, ControlKind::Edit, "", 407, 7, 60, 12, EDIT},
    {NO_CONTROL_ID, ControlKind::StaticText, "S&HA-256:", 7, 26, 34, 8, 0},
    {IDC_RECORD_SHA256, ControlKind::Edit, "", 42, 24, 80, 12, EDIT},
    {NO_CONTROL_ID, ControlKind::StaticText, "F&ile:", 130, 26, 34, 8, 0},
    {IDC_RECORD_FILE, ControlKind::Edit, "", 165, 24, 90, 12, EDIT},
    {NO_CONTROL_ID, ControlKind::StaticText, "Si&nce:", 263, 26, 40, 8, 0},
    {IDC_RECORD_SINCE, ControlKind::Edit, "", 304, 24, 60, 12, EDIT},
    {NO_CONTROL_ID, ControlKind::StaticText, "&Until:", 372, 26, 34, 8, 0},
    {IDC_RECORD_UNTIL, ControlKind::Edit, "", 407, 24, 60, 12, EDIT},
    {IDC_RECORD_FAILED, ControlKind::AutoCheckBox, "&Failed only", 477, 8, 76, 10, CTL_TAB_STOP},
    {IDC_RECORD_SEARCH, ControlKind::DefaultPushButton, "&Search", 477, 23, 76, 14, CTL_TAB_STOP},
    {IDC_RECORD_LIST, ControlKind::ListView, "", 7, 43, 546, 152, CTL_TAB_STOP | CTL_BORDER},
    {IDC_RECORD_LINE, ControlKind::Edit, "", 7, 198, 546, 52,
     CTL_TAB_STOP | CTL_BORDER | CTL_READ_ONLY | CTL_MULTI_LINE | CTL_NO_PREFIX},
    {IDC_RECORD_STATUS, ControlKind::StaticText, "", 7, 254, 400, 40, CTL_NO_PREFIX},
    {IDC_RECORD_CHECK, ControlKind::PushButton, "&Check chain", 417, 280, 66, 14, CTL_TAB_STOP},
    {IDCANCEL, ControlKind::PushButton, "Clos&e", 487, 280, 66, 14, CTL_TAB_STOP},
};

// The window is 560 by 300 with a caption, a system menu and a minimize box. The span views
// RECORD_CONTROLS in place, so the list and this template share one static array.
constexpr DialogTemplate RECORD_TEMPLATE = {
    DIALOG_RECORD_WINDOW, "Service record", 560, 300, DLG_CAPTION | DLG_SYSTEM_MENU | DLG_MINIMIZE_BOX,
    DIALOG_FONT,            DIALOG_FONT_POINTS, std::span<const ControlTemplate>(RECORD_CONTROLS)};

}  // namespace

// The template has static storage in this file, so the returned reference stays valid for the
// whole run.
const DialogTemplate& RecordWindowTemplate() { return RECORD_TEMPLATE; }

}  // namespace morvane
