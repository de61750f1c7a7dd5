// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/dialog_templates.h"

#include <array>

#include "resources/control_ids.h"
#include "resources/product.h"

namespace morvane {

namespace {

using K = ControlKind;

// Marks controls that the code never addresses, such as frames, group boxes, icons and labels.
// This NONE lives in this file's anonymous namespace, separate from the one in remote_keys.cpp.
constexpr int NONE = NO_CONTROL_ID;
// Tab order is the row order of each array, not the on-screen position. Only rows carrying TAB are
// reached with the Tab key.
constexpr unsigned TAB = CTL_TAB_STOP;
// On the first COM radio, GROUP starts the four-radio group that the radio exchange indexes from
// 0. On the Cancel rows of the upgrade and read dialogs, it starts a group of its own.
constexpr unsigned GROUP = CTL_GROUP;

// Each row: id, kind, text, x, y, width, height, style.
constexpr std::array ABOUT_CONTROLS = {
    ControlTemplate{NONE,             K::Icon,              "128",              11,  12,  20,  20, 0},
    ControlTemplate{IDC_ABOUT_TITLE,  K::StaticText,        PRODUCT_TITLE,      40,  10, 180,   8, CTL_NO_PREFIX},
    ControlTemplate{IDC_ABOUT_NOTICE, K::StaticText,        "",                 40,  25, 165,   8, 0},
    ControlTemplate{IDOK,             K::DefaultPushButton, "OK",              218,  25,  50,  14, TAB},
};

// Six buttons in a grid: columns at x 51, 144 and 235, rows at y 54 and 102. The list order gives
// the tab order Setup, Keyboard, Read, Upgrade, Exit, About, which goes down the left column,
// along the top row and then back along the bottom row. "Exit" carries IDCANCEL, so it acts as the
// dialog's cancel. Its IDs 1106 to 1108 and 1111 are reused by keypad buttons, which is allowed
// because IDs only need to be distinct within one dialog.
constexpr std::array CONTROL_PANEL_CONTROLS = {
    ControlTemplate{NONE,                 K::RaisedFrame, "",                   15,  13, 337, 162, 0},
    ControlTemplate{IDC_PANEL_GROUP,      K::GroupBox,    "Control Panel",      23,  21, 323, 136, 0},
    ControlTemplate{IDC_SETUP_COMM,       K::PushButton,  "&Setup Comm",        51,  54,  72,  26, TAB},
    ControlTemplate{IDC_KEYBOARD_CONTROL, K::PushButton,  "&Keyboard Control",  51, 102,  72,  26, TAB},
    ControlTemplate{IDC_READ_SOFTWARE,    K::PushButton,  "&Read Software",    144,  54,  72,  26, TAB},
    ControlTemplate{IDC_UPGRADE_SOFTWARE, K::PushButton,  "&Upgrade Software", 235,  54,  72,  26, TAB},
    ControlTemplate{IDCANCEL,             K::PushButton,  "&Exit",             235, 102,  72,  26, TAB},
    ControlTemplate{IDC_ABOUT,            K::PushButton,  "&About",            144, 102,  72,  26, TAB},
};

// The capture edit comes first so that it is the first tab stop; the key
// buttons follow in the order of their key codes 0 to 31.
constexpr std::array REMOTE_KEYPAD_CONTROLS = {
    ControlTemplate{IDC_KEY_CAPTURE,   K::Edit,            "",          20, 120, 205, 170,
                    TAB | CTL_MULTI_LINE | CTL_READ_ONLY | CTL_WANT_RETURN | CTL_AUTO_HSCROLL | CTL_BORDER},
    ControlTemplate{IDCANCEL,          K::PushButton,      "close",     20,  10,  50,  14, TAB},
    ControlTemplate{NONE,              K::GroupBox,        "Comport",   20,  35,  80,  70, 0},
    ControlTemplate{IDC_COM1,          K::AutoRadioButton, "Com 1",     32,  48,  36,  10, TAB | GROUP},
    ControlTemplate{IDC_COM2,          K::AutoRadioButton, "Com 2",     32,  62,  36,  10, 0},
    ControlTemplate{IDC_COM3,          K::AutoRadioButton, "Com 3",     32,  77,  36,  10, 0},
    ControlTemplate{IDC_COM4,          K::AutoRadioButton, "Com 4",     32,  91,  36,  10, 0},
    ControlTemplate{IDC_KEY_MUTE,      K::PushButton,      "MUTE",     380,  84,  30,  14, TAB},          //  0
    ControlTemplate{IDC_KEY_TEXT,      K::PushButton,      "TEXT",     326,  36,  30,  14, TAB},          //  1
    ControlTemplate{IDC_KEY_CH_UP,     K::PushButton,      "CH▲",      326, 101,  30,  14, TAB},          //  2
    ControlTemplate{IDC_KEY_EXIT,      K::PushButton,      "EXIT",     380, 176,  30,  14, TAB},          //  3
    ControlTemplate{IDC_KEY_SAT_TV,    K::PushButton,      "SAT/TV",   372, 206,  40,  14, TAB},          //  4
    ControlTemplate{IDC_KEY_VOL_RIGHT, K::PushButton,      "VOL-->",   380, 126,  30,  14, TAB},          //  5
    ControlTemplate{IDC_KEY_OK,        K::PushButton,      "OK",       326, 126,  30,  14, TAB},          //  6
    ControlTemplate{IDC_KEY_VOL_LEFT,  K::PushButton,      "<--VOL",   270, 126,  30,  14, TAB},          //  7
    ControlTemplate{IDC_KEY_RECALL,    K::PushButton,      "RECALL",   270, 206,  40,  14, TAB},          //  8
    ControlTemplate{IDC_KEY_PAUSE,     K::PushButton,      "PAUSE",    270,  36,  30,  14, TAB},          //  9
    ControlTemplate{IDC_KEY_CH_DOWN,   K::PushButton,      "CH▼",      326, 151,  30,  14, TAB},          // 10
    ControlTemplate{IDC_KEY_UHF,       K::PushButton,      "UHF",      380,  36,  30,  14, TAB},          // 11
    ControlTemplate{IDC_KEY_FAV_DOWN,  K::PushButton,      "FAV▼",     326,  60,  30,  14, TAB},          // 12
    ControlTemplate{IDC_KEY_FAV_UP,    K::PushButton,      "FAV▲",     270,  60,  30,  14, TAB},          // 13
    ControlTemplate{IDC_KEY_0,         K::PushButton,      "0",        322, 308,  40,  14, TAB},          // 14
    ControlTemplate{IDC_KEY_9,         K::PushButton,      "9",        372, 282,  40,  14, TAB},          // 15
    ControlTemplate{IDC_KEY_8,         K::PushButton,      "8",        322, 282,  40,  14, TAB},          // 16
    ControlTemplate{IDC_KEY_7,         K::PushButton,      "&7",       270, 282,  40,  14, TAB},          // 17
    ControlTemplate{IDC_KEY_6,         K::PushButton,      "6",        372, 256,  40,  14, TAB},          // 18
    ControlTemplate{IDC_KEY_5,         K::PushButton,      "5",        322, 256,  40,  14, TAB},          // 19
    ControlTemplate{IDC_KEY_4,         K::PushButton,      "4",        270, 256,  40,  14, TAB},          // 20
    ControlTemplate{IDC_KEY_3,         K::PushButton,      "3",        372, 232,  40,  14, TAB},          // 21
    ControlTemplate{IDC_KEY_2,         K::PushButton,      "2",        322, 232,  40,  14, TAB},          // 22
    ControlTemplate{IDC_KEY_1,         K::PushButton,      "1",        270, 232,  40,  14, TAB},          // 23
    ControlTemplate{IDC_KEY_POWER,     K::PushButton,      "POWER⊙",   270,  14,  40,  14, TAB},          // 24
    ControlTemplate{IDC_KEY_TV_RADIO,  K::PushButton,      "TV/RADIO", 322, 206,  40,  14, TAB},          // 25
    ControlTemplate{IDC_KEY_AUDIO,     K::PushButton,      "AUDIO",    270,  84,  30,  14, TAB},          // 26
    ControlTemplate{IDC_KEY_INFO,      K::PushButton,      "INFO",     380,  14,  30,  14, TAB},          // 27
    ControlTemplate{IDC_KEY_FAV,       K::PushButton,      "FAV",      380,  60,  30,  14, TAB},          // 28
    ControlTemplate{IDC_KEY_MENU,      K::PushButton,      "MENU",     270, 176,  30,  14, TAB},          // 29
    ControlTemplate{IDC_KEY_EPG,       K::PushButton,      "EPG",      372, 308,  40,  14, TAB},          // 30
    ControlTemplate{IDC_KEY_PNS,       K::PushButton,      "P/N/S",    270, 308,  40,  14, TAB},          // 31
};

// The block counter sits at y 5 on the top edge of the captionless group box. The progress bar and
// the hidden reboot warning share the band at y 20, so the warning can replace the bar in the same
// place once shown. The counter is disabled and read-only, leaving Cancel as the only tab stop.
constexpr std::array UPGRADE_CONTROLS = {
    ControlTemplate{NONE,               K::GroupBox,    "",        6,  5, 287, 34, 0},
    ControlTemplate{IDC_BLOCKS_TEXT,    K::Edit,        "",       15,  5,  57, 12, CTL_CENTER | CTL_READ_ONLY | CTL_DISABLED},
    ControlTemplate{IDC_PROGRESS,       K::ProgressBar, "",       11, 20, 274, 11, CTL_BORDER},
    ControlTemplate{IDC_REBOOT_WARNING, K::StaticText,  REBOOT_WARNING_TEXT, 11, 20, 277, 17, CTL_CENTER | CTL_HIDDEN},
    ControlTemplate{IDCANCEL,           K::PushButton,  "Cancel", 122, 44,  50, 14, TAB | GROUP},
};

// Same layout as the upgrade template but without the warning. The group box is one unit wider
// (288), and the counter also has auto horizontal scroll. A layout change to one of these two
// templates is not carried over to the other.
constexpr std::array READ_CONTROLS = {
    ControlTemplate{NONE,            K::GroupBox,    "",        6,  5, 288, 34, 0},
    ControlTemplate{IDC_BLOCKS_TEXT, K::Edit,        "",       15,  5,  57, 12,
                    CTL_READ_ONLY | CTL_CENTER | CTL_AUTO_HSCROLL | CTL_DISABLED},
    ControlTemplate{IDC_PROGRESS,    K::ProgressBar, "",       11, 20, 274, 11, CTL_BORDER},
    ControlTemplate{IDCANCEL,        K::PushButton,  "Cancel", 122, 44,  50, 14, TAB | GROUP},
};

// Radio buttons on the left inside the group box, the icon and the two
// buttons in a column on the right.
constexpr std::array COMM_SETUP_CONTROLS = {
    ControlTemplate{NONE,     K::GroupBox,          "Select a port",  10,  8, 110, 82, 0},
    ControlTemplate{IDC_COM1, K::AutoRadioButton,   "Com 1",          24, 23,  50, 10, TAB | GROUP},
    ControlTemplate{IDC_COM2, K::AutoRadioButton,   "Com 2",          24, 39,  50, 10, 0},
    ControlTemplate{IDC_COM3, K::AutoRadioButton,   "Com 3",          24, 55,  50, 10, 0},
    ControlTemplate{IDC_COM4, K::AutoRadioButton,   "Com 4",          24, 71,  50, 10, 0},
    ControlTemplate{NONE,     K::Icon,              "128",           150, 12,  20, 20, 0},
    ControlTemplate{IDOK,     K::DefaultPushButton, "OK",            134, 52,  50, 14, TAB},
    ControlTemplate{IDCANCEL, K::PushButton,        "Cancel",        134, 72,  50, 14, TAB},
};

// No button and no tab stop, so nothing in the template ends it. The label is listed after the
// progress bar but is drawn above it (y 8 against y 22), because position comes only from the
// coordinates.
constexpr std::array CONNECT_CONTROLS = {
    ControlTemplate{IDC_PROGRESS, K::ProgressBar, "",                 10, 22, 162, 11, CTL_BORDER},
    ControlTemplate{NONE,         K::StaticText,  "Connecting .....", 10,  8, 162,  8, 0},
};

// The base style of every dialog: a caption and a modal frame. About, the control panel and the
// keypad add the system menu and so get a close box; the panel and the keypad also add a minimize
// box. Upgrade, read, setup and connect get neither.
constexpr unsigned MODAL = DLG_CAPTION | DLG_MODAL_FRAME;

// Listed in id order, though the lookup below does not depend on it. Each controls span views a
// constexpr array with static storage, so spans handed out by the lookups stay valid for the whole
// program. The keypad's caption is PRODUCT_TITLE, which its OnInitDialog also sets.
constexpr std::array TEMPLATES = {
    DialogTemplate{DIALOG_ABOUT, "About", 275, 51, MODAL | DLG_SYSTEM_MENU,
                   DIALOG_FONT, DIALOG_FONT_POINTS, ABOUT_CONTROLS},
    DialogTemplate{DIALOG_CONTROL_PANEL, "Control Panel", 367, 193,
                   MODAL | DLG_SYSTEM_MENU | DLG_MINIMIZE_BOX,
                   DIALOG_FONT, DIALOG_FONT_POINTS, CONTROL_PANEL_CONTROLS},
    DialogTemplate{DIALOG_REMOTE_KEYPAD, PRODUCT_TITLE, 462, 349,
                   MODAL | DLG_SYSTEM_MENU | DLG_MINIMIZE_BOX,
                   DIALOG_FONT, DIALOG_FONT_POINTS, REMOTE_KEYPAD_CONTROLS},
    DialogTemplate{DIALOG_UPGRADE, "Upgrade Receiver Software", 301, 65, MODAL,
                   DIALOG_FONT, DIALOG_FONT_POINTS, UPGRADE_CONTROLS},
    DialogTemplate{DIALOG_READ, "Read Receiver Software", 301, 65, MODAL,
                   DIALOG_FONT, DIALOG_FONT_POINTS, READ_CONTROLS},
    DialogTemplate{DIALOG_COMM_SETUP, "Communication Setup", 195, 99, MODAL,
                   DIALOG_FONT, DIALOG_FONT_POINTS, COMM_SETUP_CONTROLS},
    DialogTemplate{DIALOG_CONNECT, "Connect to the receiver", 182, 43, MODAL,
                   DIALOG_FONT, DIALOG_FONT_POINTS, CONNECT_CONTROLS},
};

}  // namespace

// Linear search of the seven templates. Their ids are distinct, so at most one matches, and an id
// absent from the table, such as 0, gives nullptr.
const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& t : TEMPLATES) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// All seven templates, in the table order above.
std::span<const DialogTemplate> AllDialogTemplates() { return TEMPLATES; }

}  // namespace morvane
