// SPDX-License-Identifier: GPL-3.0-or-later
// The shared dialog templates turned into real DLGTEMPLATEEX data, so the
// platform lays the dialog out in its own dialog units and font.

#include "win32_internal.h"

#include <cstdlib>

namespace morvane {

namespace {

constexpr WORD ORDINAL = 0xFFFF;
constexpr WORD CLASS_BUTTON = 0x0080;
constexpr WORD CLASS_EDIT = 0x0081;
constexpr WORD CLASS_STATIC = 0x0082;
// The Song face is a GB2312 font; asking for that character set lets the font
// mapper substitute a CJK face where the named one is missing.
constexpr BYTE DIALOG_CHARSET = GB2312_CHARSET;

class Writer {
 public:
  void Word(WORD value) { words.push_back(value); }
  void Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  void Text(std::string_view utf8) {
    for (wchar_t ch : Wide(utf8)) Word(static_cast<WORD>(ch));
    Word(0);
  }
  void AlignDword() {
    if (words.size() % 2 != 0) Word(0);
  }
  std::vector<WORD> words;
};

}  // namespace

DWORD DialogWindowStyle(const DialogTemplate& t) {
  DWORD style = WS_POPUP | DS_SETFONT | DS_CENTER;
  if (t.style & DLG_CAPTION) style |= WS_CAPTION;
  if (t.style & DLG_SYSTEM_MENU) style |= WS_SYSMENU;
  if (t.style & DLG_MINIMIZE_BOX) style |= WS_MINIMIZEBOX;
  if (t.style & DLG_MODAL_FRAME) style |= DS_MODALFRAME;
  return style;
}

DWORD ControlWindowStyle(const ControlTemplate& c) {
  DWORD style = WS_CHILD;
  if (!(c.style & CTL_HIDDEN)) style |= WS_VISIBLE;
  if (c.style & CTL_DISABLED) style |= WS_DISABLED;
  if (c.style & CTL_TAB_STOP) style |= WS_TABSTOP;
  if (c.style & CTL_GROUP) style |= WS_GROUP;
  switch (c.kind) {
    case ControlKind::PushButton:
      return style | BS_PUSHBUTTON;
    case ControlKind::DefaultPushButton:
      return style | BS_DEFPUSHBUTTON;
    case ControlKind::GroupBox:
      return style | BS_GROUPBOX;
    case ControlKind::AutoRadioButton:
      return style | BS_AUTORADIOBUTTON;
    case ControlKind::AutoCheckBox:
      return style | BS_AUTOCHECKBOX;
    case ControlKind::ListView:
      // Owner data: the view holds no rows and asks for the ones it paints.
      style |= LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
      return (c.style & CTL_BORDER) ? style | WS_BORDER : style;
    case ControlKind::StaticText:
      style |= (c.style & CTL_CENTER) ? SS_CENTER : SS_LEFT;
      return (c.style & CTL_NO_PREFIX) ? style | SS_NOPREFIX : style;
    case ControlKind::Icon:
      return style | SS_ICON;
    case ControlKind::Edit:
      if (c.style & CTL_MULTI_LINE) style |= ES_MULTILINE | ES_AUTOVSCROLL;
      if (c.style & CTL_WANT_RETURN) style |= ES_WANTRETURN;
      if (c.style & CTL_READ_ONLY) style |= ES_READONLY;
      if (c.style & CTL_CENTER) style |= ES_CENTER;
      if (c.style & CTL_AUTO_HSCROLL) style |= ES_AUTOHSCROLL;
      if (c.style & CTL_BORDER) style |= WS_BORDER;
      return style;
    case ControlKind::ProgressBar:
      return (c.style & CTL_BORDER) ? style | WS_BORDER : style;
    case ControlKind::RaisedFrame:
      return style | SS_ETCHEDFRAME;
  }
  return style;
}

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& t) {
  Writer w;
  w.Word(1);       // dlgVer
  w.Word(0xFFFF);  // signature: the extended template
  w.Dword(0);      // helpID
  w.Dword(0);      // exStyle
  w.Dword(DialogWindowStyle(t));
  w.Word(static_cast<WORD>(t.controls.size()));
  w.Word(0);  // x, y: DS_CENTER places it
  w.Word(0);
  w.Word(static_cast<WORD>(t.width));
  w.Word(static_cast<WORD>(t.height));
  w.Word(0);  // no menu
  w.Word(0);  // the standard dialog class
  w.Text(t.caption);
  w.Word(static_cast<WORD>(t.fontPointSize));
  w.Word(FW_NORMAL);
  w.Word(static_cast<WORD>(DIALOG_CHARSET << 8));  // italic = 0, charset
  w.Text(t.fontName);

  for (const ControlTemplate& c : t.controls) {
    w.AlignDword();
    w.Dword(0);  // helpID
    w.Dword(c.kind == ControlKind::RaisedFrame ? WS_EX_DLGMODALFRAME : 0);
    w.Dword(ControlWindowStyle(c));
    w.Word(static_cast<WORD>(c.x));
    w.Word(static_cast<WORD>(c.y));
    w.Word(static_cast<WORD>(c.width));
    w.Word(static_cast<WORD>(c.height));
    w.Dword(static_cast<DWORD>(c.id));
    switch (c.kind) {
      case ControlKind::PushButton:
      case ControlKind::DefaultPushButton:
      case ControlKind::GroupBox:
      case ControlKind::AutoRadioButton:
      case ControlKind::AutoCheckBox:
        w.Word(ORDINAL);
        w.Word(CLASS_BUTTON);
        break;
      case ControlKind::Edit:
        w.Word(ORDINAL);
        w.Word(CLASS_EDIT);
        break;
      case ControlKind::StaticText:
      case ControlKind::Icon:
      case ControlKind::RaisedFrame:
        w.Word(ORDINAL);
        w.Word(CLASS_STATIC);
        break;
      case ControlKind::ProgressBar:
        w.Text(Utf8(PROGRESS_CLASSW));
        break;
      case ControlKind::ListView:
        w.Text(Utf8(WC_LISTVIEWW));
        break;
    }
    if (c.kind == ControlKind::Icon) {
      // The icon resource by number, as a resource script writes it.
      w.Word(ORDINAL);
      w.Word(static_cast<WORD>(std::atoi(c.text)));
    } else {
      w.Text(c.text);
    }
    w.Word(0);  // no creation data
  }
  return w.words;
}

}  // namespace morvane
