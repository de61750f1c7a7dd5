// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Win32 backend shows, on a real window system: templates
// become real dialogs in dialog units, keys meet the platform's dialog
// manager, owners and activation, icons, fonts and the cursor.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "resources/dialog_templates.h"
#include "resources/program_icon.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/dialog_units.h"
#include "ui/wait_cursor.h"
#include "uitest/dialog_driver.h"
#include "uitest/probe_dialog.h"
#include "win32_internal.h"

namespace morvane {

namespace {

using uitest::ENDED_BY_TEST;

constexpr UINT TICK_MS = 10;
// A run that has not ended by itself after this many ticks is a failure.
constexpr int GIVE_UP_TICKS = 1000;

// A run that ticks on after the give-up count ends as a failure.
class ScriptDialog : public uitest::ProbeDialog {
 public:
  explicit ScriptDialog(int templateId) : ProbeDialog(templateId) {}

  void OnTimer(int id) override {
    if (static_cast<int>(ticks.size()) >= GIVE_UP_TICKS) {
      ADD_FAILURE() << "the dialog did not end";
      KillTimer(id);
      EndDialog(-2);
      return;
    }
    ProbeDialog::OnTimer(id);
  }
};

HWND ControlWindow(const Dialog& dialog, int id) { return GetDlgItem(WindowOf(dialog), id); }

void PostKey(HWND target, UINT vk) {
  PostMessageW(target, WM_KEYDOWN, vk, 0x00000001);
  PostMessageW(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

TEST(Win32Dialog, TemplateBecomesARealDialogInDialogUnitsWithTheSongFont) {
  for (const DialogTemplate& t : AllDialogTemplates()) {
    SCOPED_TRACE(t.id);
    ScriptDialog dialog(t.id);
    dialog.onInit = [&t](uitest::ProbeDialog& d) {
      HWND window = WindowOf(d);
      EXPECT_EQ(d.Caption(), t.caption);
      RECT client{};
      GetClientRect(window, &client);
      RECT expected{0, 0, t.width, t.height};
      MapDialogRect(window, &expected);
      EXPECT_EQ(client.right, expected.right);
      EXPECT_EQ(client.bottom, expected.bottom);
      for (const ControlTemplate& c : t.controls) {
        if (c.id == NO_CONTROL_ID) continue;
        HWND control = ControlWindow(d, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        RECT placed{};
        GetWindowRect(control, &placed);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
        // Position and size are each converted from dialog units.
        RECT wanted{c.x, c.y, c.width, c.height};
        MapDialogRect(window, &wanted);
        if (c.kind != ControlKind::Icon) {  // an icon static sizes itself to the icon
          EXPECT_EQ(placed.left, wanted.left) << c.id;
          EXPECT_EQ(placed.top, wanted.top) << c.id;
          EXPECT_EQ(placed.right - placed.left, wanted.right) << c.id;
          EXPECT_EQ(placed.bottom - placed.top, wanted.bottom) << c.id;
        }
        if (c.kind != ControlKind::Icon && c.kind != ControlKind::ProgressBar) {
          EXPECT_EQ(d.ControlText(c.id), c.text) << c.id;
        }
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0, !(c.style & CTL_HIDDEN)) << c.id;
        EXPECT_EQ(IsWindowEnabled(control) != 0, !(c.style & CTL_DISABLED)) << c.id;
      }
      LOGFONTW font{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
      EXPECT_EQ(Utf8(font.lfFaceName), "宋体");
      HDC screen = GetDC(nullptr);
      EXPECT_EQ(font.lfHeight, -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72));
      ReleaseDC(nullptr, screen);
      d.EndDialog(ENDED_BY_TEST);
    };
    EXPECT_EQ(dialog.DoModal(), ENDED_BY_TEST);
  }
}

TEST(Win32Dialog, MeasuredBaseUnitsMatchTheDialogManagers) {
  ScriptDialog dialog(DIALOG_CONTROL_PANEL);
  dialog.onInit = [](uitest::ProbeDialog& d) {
    const DialogTemplate& t = *FindDialogTemplate(DIALOG_CONTROL_PANEL);
    const DialogBaseUnits base = MeasureDialogBaseUnits(t.fontName, t.fontPointSize);
    RECT r{0, 0, 4, 8};
    MapDialogRect(WindowOf(d), &r);
    EXPECT_EQ(base.x, r.right);
    EXPECT_EQ(base.y, r.bottom);
    d.EndDialog(ENDED_BY_TEST);
  };
  EXPECT_EQ(dialog.DoModal(), ENDED_BY_TEST);
}

// The platform's dialog manager turns Esc into the cancel button's command;
// the close box reaches OnCancel without one.
TEST(Win32Dialog, EscArrivesAsTheCancelCommandAndTheCloseBoxAsNone) {
  for (bool closeBox : {false, true}) {
    ScriptDialog dialog(DIALOG_CONTROL_PANEL);
    EXPECT_EQ(uitest::RunModal(dialog, [&] {
                closeBox ? uitest::ClickCloseBox(dialog) : uitest::PressKey(dialog, VK_ESCAPE);
              }),
              IDCANCEL)
        << closeBox;
    EXPECT_EQ(dialog.commands, closeBox ? std::vector<int>{} : std::vector<int>{IDCANCEL}) << closeBox;
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"OnCancel"}) << closeBox;
  }
}

class RecordingEdit : public Edit {
 public:
  void OnKeyDown(unsigned vk, unsigned, unsigned) override { keys.push_back(vk); }
  bool PreTranslateKeyDown(unsigned vk) override {
    offered.push_back(vk);
    return vk == VK_ESCAPE || vk == VK_RETURN;
  }
  std::vector<unsigned> keys;
  std::vector<unsigned> offered;
};

class KeypadProbe : public ScriptDialog {
 public:
  KeypadProbe() : ScriptDialog(DIALOG_REMOTE_KEYPAD) {}
  void DoDataExchange(DataExchange& exchange) override { exchange.Control(1076, capture); }
  RecordingEdit capture;
  std::string editTextAtStart;
  std::string editTextAtEnd;
};

TEST(Win32Dialog, AnEditTakesKeysBeforeTheDialogAndSeesThemAfterItsOwnProcessing) {
  KeypadProbe dialog;
  int step = 0;
  dialog.onInit = [](uitest::ProbeDialog& d) { d.SetTimer(1, TICK_MS); };
  dialog.onTimer = [&](uitest::ProbeDialog& d, int) {
    HWND edit = ControlWindow(d, 1076);
    switch (step++) {
      case 0:
        EXPECT_EQ(GetFocus(), edit);  // the first tab stop
        // Writable and with the caret at the end, an edit would show a line break from Enter.
        SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
        SendMessageW(edit, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
        dialog.editTextAtStart = WindowTextOf(edit);
        PostKey(edit, VK_ESCAPE);
        PostKey(edit, VK_RETURN);
        PostKey(edit, VK_LEFT);
        break;
      case 5:
        dialog.editTextAtEnd = WindowTextOf(edit);
        d.EndDialog(ENDED_BY_TEST);
        break;
      default:
        break;
    }
  };
  EXPECT_EQ(dialog.DoModal(), ENDED_BY_TEST);
  // Esc and Enter are offered once each and kept from both the edit and the dialog.
  EXPECT_EQ(dialog.capture.offered, (std::vector<unsigned>{VK_ESCAPE, VK_RETURN, VK_LEFT}));
  EXPECT_EQ(dialog.capture.keys, (std::vector<unsigned>{VK_LEFT}));
  EXPECT_TRUE(dialog.commands.empty());
  EXPECT_EQ(dialog.editTextAtEnd, dialog.editTextAtStart);  // no line break from Enter
}

// The connection check: a dialog run from a modal dialog over the panel.
// Owned by the disabled panel, it would leave no window active on closing.
TEST(Win32Dialog, ADialogRunFromAModalDialogBelongsToItAndHandsTheActivationBack) {
  Application app;
  ScriptDialog panel(DIALOG_CONTROL_PANEL);
  ScriptDialog setup(DIALOG_COMM_SETUP);
  ScriptDialog connect(DIALOG_CONNECT);
  app.SetMainWindow(&panel);
  HWND owner = nullptr;
  HWND activeAfter = nullptr;
  connect.onInit = [&](uitest::ProbeDialog& d) {
    owner = GetWindow(WindowOf(d), GW_OWNER);
    d.SetTimer(1, TICK_MS);
  };
  connect.onTimer = [](uitest::ProbeDialog& d, int) { d.EndDialog(IDOK); };
  setup.onInit = [](uitest::ProbeDialog& d) { d.SetTimer(1, TICK_MS); };
  setup.onTimer = [&](uitest::ProbeDialog& d, int) {
    d.KillTimer(1);
    connect.DoModal();
    activeAfter = GetActiveWindow();
    d.EndDialog(IDOK);
  };
  panel.onInit = [](uitest::ProbeDialog& d) { d.SetTimer(1, TICK_MS); };
  panel.onTimer = [&](uitest::ProbeDialog& d, int) {
    d.KillTimer(1);
    setup.DoModal();
    d.EndDialog(ENDED_BY_TEST);
  };
  EXPECT_EQ(panel.DoModal(), ENDED_BY_TEST);
  EXPECT_NE(owner, nullptr);
  EXPECT_EQ(owner, activeAfter);  // the setup dialog, active again
}

// The tooltip control breaks lines only at "\r\n".
TEST(Win32Dialog, ToolTipsHoldTheirLineBreaksAsCrLf) {
  struct Probe : ScriptDialog {
    Probe() : ScriptDialog(DIALOG_COMM_SETUP) {}
    void DoDataExchange(DataExchange& exchange) override { exchange.Control(1070, com1); }
    Button com1;
  } dialog;
  std::string seen;
  dialog.onInit = [&](uitest::ProbeDialog& d) {
    static_cast<Probe&>(d).com1.SetToolTip("COM1\nin use by NAME (pid 7)");
    seen = ToolTipText(d, ControlWindow(d, 1070));
    d.EndDialog(ENDED_BY_TEST);
  };
  EXPECT_EQ(dialog.DoModal(), ENDED_BY_TEST);
  EXPECT_EQ(seen, "COM1\r\nin use by NAME (pid 7)");
}

// Every size the system asks for is drawn, none scaled from another.
TEST(Win32Dialog, TheProgramIconResourceHoldsSixteenThirtyTwoFortyEightAnd256PixelImages) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(PROGRAM_ICON_ID), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
  ASSERT_NE(bytes, nullptr);
  const int count = bytes[4] | bytes[5] << 8;
  std::vector<int> widths;
  for (int i = 0; i < count; ++i) widths.push_back(bytes[6 + 14 * i] == 0 ? 256 : bytes[6 + 14 * i]);
  EXPECT_EQ(widths, (std::vector<int>{16, 32, 48, 256}));
}

int IconWidth(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return 0;
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof colour, &colour);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return colour.bmWidth;
}

// The small window icon is set first, as the panel does; every later window
// still shows the size it asks for.
TEST(Win32Dialog, EachWindowShowsTheProgramIconAtItsOwnSize) {
  const int small = GetSystemMetrics(SM_CXSMICON);
  const int large = GetSystemMetrics(SM_CXICON);
  ScriptDialog panel(DIALOG_CONTROL_PANEL);
  int smallShown = 0;
  int largeShown = 0;
  std::vector<int> iconControls;
  auto iconControlWidth = [](uitest::ProbeDialog& d) {
    for (HWND child = GetWindow(WindowOf(d), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        return IconWidth(reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)));
      }
    }
    return -1;
  };
  panel.onInit = [&](uitest::ProbeDialog& d) {
    d.SetIcon(PROGRAM_ICON_ID, false);
    d.SetIcon(PROGRAM_ICON_ID, true);
    smallShown = IconWidth(reinterpret_cast<HICON>(SendMessageW(WindowOf(d), WM_GETICON, ICON_SMALL, 0)));
    largeShown = IconWidth(reinterpret_cast<HICON>(SendMessageW(WindowOf(d), WM_GETICON, ICON_BIG, 0)));
    for (int id : {DIALOG_ABOUT, DIALOG_COMM_SETUP}) {
      ScriptDialog child(id);
      child.onInit = [&](uitest::ProbeDialog& c) {
        iconControls.push_back(iconControlWidth(c));
        c.EndDialog(IDOK);
      };
      child.DoModal();
    }
    d.EndDialog(ENDED_BY_TEST);
  };
  EXPECT_EQ(panel.DoModal(), ENDED_BY_TEST);
  EXPECT_EQ(smallShown, small);
  EXPECT_EQ(largeShown, large);
  EXPECT_EQ(iconControls, (std::vector<int>{large, large}));
}

// One character drawn black on white in the font, as 32-bit pixels.
std::vector<std::uint32_t> DrawnCharacter(HFONT font, wchar_t character) {
  constexpr int SIDE = 32;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = SIDE;
  info.bmiHeader.biHeight = -SIDE;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, SIDE, SIDE};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 2, 2, &character, 1);
  GdiFlush();
  std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                    static_cast<const std::uint32_t*>(bits) + SIDE * SIDE);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// The dialogs' font on this system. A system without a "宋体" draws the
// full-width marks of the messages as the empty box of a missing glyph.
TEST(Win32Dialog, TheSongFontDrawsTheFullWidthMarks) {
  ScriptDialog about(DIALOG_ABOUT);
  LOGFONTW logFont{};
  about.onInit = [&](uitest::ProbeDialog& d) {
    // The dialog deletes its font with its window: a copy outlives it.
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(WindowOf(d), WM_GETFONT, 0, 0)), sizeof logFont, &logFont);
    d.EndDialog(IDOK);
  };
  about.DoModal();
  HFONT font = CreateFontIndirectW(&logFont);
  ASSERT_NE(font, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  WORD glyphs[2] = {};
  EXPECT_EQ(GetGlyphIndicesW(dc, L"\uFF01\uFF1A", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 2U);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_NE(glyphs[0], 0xFFFF) << "no glyph for the full-width exclamation mark";
  EXPECT_NE(glyphs[1], 0xFFFF) << "no glyph for the full-width colon";
  // Drawn, it is neither blank nor the box a character without glyph gets.
  const std::vector<std::uint32_t> mark = DrawnCharacter(font, L'\uFF01');
  const std::vector<std::uint32_t> missing = DrawnCharacter(font, L'\uE000');
  EXPECT_NE(mark, DrawnCharacter(font, L' '));
  EXPECT_NE(mark, missing);
  DeleteObject(font);
}

// Texts that must fit their controls in the dialogs' font: a button's label
// with room at both ends, a centred static text inside its group box and in
// as many lines as its height holds.
TEST(Win32Dialog, TextsFitTheirControls) {
  struct Case {
    int templateId;
    int controlId;
    bool insideGroupBox;
  };
  constexpr int BUTTON_ROOM_PX = 4;  // at each end of a label
  for (const Case& c : {Case{DIALOG_REMOTE_KEYPAD, 1080, false}, Case{DIALOG_UPGRADE, 1093, true}}) {
    ScriptDialog dialog(c.templateId);
    dialog.onInit = [&](uitest::ProbeDialog& d) {
      HWND control = ControlWindow(d, c.controlId);
      ASSERT_NE(control, nullptr);
      RECT client{};
      GetClientRect(control, &client);
      const std::wstring text = [&] {
        std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(control)), L'\0');
        GetWindowTextW(control, t.data(), static_cast<int>(t.size()) + 1);
        return t;
      }();
      HDC dc = GetDC(control);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
      if (c.insideGroupBox) {
        RECT needed = client;
        DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        EXPECT_LE(needed.bottom - needed.top, client.bottom - client.top) << c.controlId << ": lines cut off";
        RECT own{};
        GetWindowRect(control, &own);
        for (HWND child = GetWindow(WindowOf(d), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
          if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) != BS_GROUPBOX || child == control) continue;
          wchar_t className[16] = {};
          GetClassNameW(child, className, 16);
          if (lstrcmpiW(className, L"Button") != 0) continue;
          RECT group{};
          GetWindowRect(child, &group);
          // The box's frame takes the outer 2 px; the text keeps clear of it.
          EXPECT_GE(own.left, group.left + 4) << c.controlId << " reaches the group box's left edge";
          EXPECT_LE(own.right, group.right - 4) << c.controlId << " reaches the group box's right edge";
        }
      } else {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        EXPECT_LE(size.cx + 2 * BUTTON_ROOM_PX, client.right - client.left) << c.controlId << ": label fills the button";
      }
      SelectObject(dc, old);
      ReleaseDC(control, dc);
      d.EndDialog(IDOK);
    };
    dialog.DoModal();
  }
}

TEST(Win32Dialog, WaitCursorShowsTheHourglassUntilRestored) {
  HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  SetCursor(arrow);
  {
    WaitCursor wait;
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));
    wait.Restore();
    EXPECT_EQ(GetCursor(), arrow);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace

}  // namespace morvane
