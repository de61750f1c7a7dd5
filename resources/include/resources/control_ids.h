// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs' control IDs, named once for the templates and the code that
// binds or clicks the controls. One number may name controls of different
// dialogs (1093 is the upgrade's warning and the keypad's "<--VOL").

namespace morvane {

// The buttons every dialog knows; the platform's own IDs.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Control panel (template 140).
inline constexpr int IDC_ABOUT = 3;
inline constexpr int IDC_KEYBOARD_CONTROL = 1078;
inline constexpr int IDC_SETUP_COMM = 1106;
inline constexpr int IDC_UPGRADE_SOFTWARE = 1107;
inline constexpr int IDC_READ_SOFTWARE = 1108;
inline constexpr int IDC_PANEL_GROUP = 1111;

// About box (template 100).
inline constexpr int IDC_ABOUT_TITLE = 1085;
inline constexpr int IDC_ABOUT_NOTICE = 1086;

// The "Com 1" to "Com 4" radio group of the port setup (175) and the keypad (141).
inline constexpr int IDC_COM1 = 1070;
inline constexpr int IDC_COM2 = 1071;
inline constexpr int IDC_COM3 = 1074;
inline constexpr int IDC_COM4 = 1075;

// Read (172), upgrade (171) and connection check (176).
inline constexpr int IDC_PROGRESS = 1057;
inline constexpr int IDC_BLOCKS_TEXT = 1087;
inline constexpr int IDC_REBOOT_WARNING = 1093;

// Remote keypad (template 141): the capture field and one button per remote key.
inline constexpr int IDC_KEY_CAPTURE = 1076;
inline constexpr int IDC_KEY_POWER = 1080;
inline constexpr int IDC_KEY_INFO = 1081;
inline constexpr int IDC_KEY_PAUSE = 1082;
inline constexpr int IDC_KEY_TEXT = 1083;
inline constexpr int IDC_KEY_UHF = 1084;
inline constexpr int IDC_KEY_FAV_UP = 1085;
inline constexpr int IDC_KEY_FAV_DOWN = 1086;
inline constexpr int IDC_KEY_FAV = 1087;
inline constexpr int IDC_KEY_AUDIO = 1088;
inline constexpr int IDC_KEY_MUTE = 1089;
inline constexpr int IDC_KEY_CH_UP = 1090;
inline constexpr int IDC_KEY_OK = 1091;
inline constexpr int IDC_KEY_VOL_RIGHT = 1092;
inline constexpr int IDC_KEY_VOL_LEFT = 1093;
inline constexpr int IDC_KEY_CH_DOWN = 1094;
inline constexpr int IDC_KEY_MENU = 1095;
inline constexpr int IDC_KEY_EXIT = 1096;
inline constexpr int IDC_KEY_RECALL = 1097;
inline constexpr int IDC_KEY_TV_RADIO = 1098;
inline constexpr int IDC_KEY_SAT_TV = 1099;
inline constexpr int IDC_KEY_1 = 1100;
inline constexpr int IDC_KEY_2 = 1101;
inline constexpr int IDC_KEY_3 = 1102;
inline constexpr int IDC_KEY_4 = 1103;
inline constexpr int IDC_KEY_5 = 1104;
inline constexpr int IDC_KEY_6 = 1105;
inline constexpr int IDC_KEY_7 = 1106;
inline constexpr int IDC_KEY_8 = 1107;
inline constexpr int IDC_KEY_9 = 1108;
inline constexpr int IDC_KEY_PNS = 1109;
inline constexpr int IDC_KEY_0 = 1110;
inline constexpr int IDC_KEY_EPG = 1111;

}  // namespace morvane
