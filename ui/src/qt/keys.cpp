// SPDX-License-Identifier: GPL-3.0-or-later
// Qt keys to virtual-key codes and back.

#include <QKeyEvent>
#include <Qt>

#include "ui/qt_bridge.h"
#include "ui/virtual_keys.h"

namespace morvane {

namespace {

// Pairs one Qt key with one virtual-key code; the table below is searched in both directions.
struct KeyPair {
  int qtKey;
  unsigned virtualKey;
};

// Searched front to back and the first match wins, so Return and Enter both give VK_RETURN but
// VK_RETURN maps back only to Key_Return, and VK_TAB maps back only to Key_Tab.
constexpr KeyPair NAMED_KEYS[] = {
    {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},   {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},     {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},   {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Home, VK_HOME},     {Qt::Key_End, VK_END},       {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Insert, VK_INSERT},
};

// XKB key codes (the evdev code + 8) of the top-row keys 1..9 and 0, on X11
// and Wayland alike; the offscreen platform reports 0.
constexpr quint32 SCAN_TOP_ROW_1 = 10;
// The keys 1..9 sit at 10..18 and 0 follows at 19, so the range 10..19 covers the whole top row.
constexpr quint32 SCAN_TOP_ROW_0 = 19;

}  // namespace

// A scan code of 0, as the offscreen platform reports, lies outside 10..19, so it always falls
// through to the Qt key.
unsigned VirtualKeyFromKeyPress(int qtKey, unsigned qtModifiers, unsigned nativeScanCode) {
  // The platform names the physical key: a top-row digit key is its digit
  // whatever Shift or the keyboard layout make of it.
  if (nativeScanCode >= SCAN_TOP_ROW_1 && nativeScanCode <= SCAN_TOP_ROW_0 && !(qtModifiers & Qt::KeypadModifier)) {
    // Example: scan code 12 is the third key, giving VK_DIGIT_0 + (12 - 10 + 1) = VK_DIGIT_0 + 3;
    // scan code 19 gives VK_DIGIT_0 itself.
    return VK_DIGIT_0 + (nativeScanCode == SCAN_TOP_ROW_0 ? 0 : nativeScanCode - SCAN_TOP_ROW_1 + 1);
  }
  return VirtualKeyFromQtKey(qtKey, qtModifiers);
}

unsigned VirtualKeyOfEvent(const QKeyEvent& event) {
  // The modifier flags are passed on as a plain integer so the keypad bit can be tested without
  // Qt's flag type.
  return VirtualKeyFromKeyPress(event.key(), static_cast<unsigned>(event.modifiers().toInt()), event.nativeScanCode());
}

unsigned VirtualKeyFromQtKey(int qtKey, unsigned qtModifiers) {
  const bool keypad = (qtModifiers & Qt::KeypadModifier) != 0;
  // Digit keys split on the keypad bit: Key_7 with KeypadModifier gives VK_NUMPAD_0 + 7, and
  // without it gives VK_DIGIT_0 + 7.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
    return static_cast<unsigned>(qtKey - Qt::Key_0) + (keypad ? VK_NUMPAD_0 : VK_DIGIT_0);
  }
  // Qt's letter and function-key values run in unbroken order, so an offset from the first one
  // gives the code; only F1..F12 are mapped.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<unsigned>(qtKey - Qt::Key_A) + VK_LETTER_A;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<unsigned>(qtKey - Qt::Key_F1) + VK_F1;
  for (const KeyPair& pair : NAMED_KEYS) {
    if (pair.qtKey == qtKey) return pair.virtualKey;
  }
  // Any key not covered by the ranges or the table ends here.
  return VK_UNKNOWN;
}

bool QtKeyFromVirtualKey(unsigned vk, int& qtKey, unsigned& qtModifiers) {
  // Cleared first, so every path that sets no keypad bit, including a false return, leaves
  // NoModifier; qtKey is left untouched on false.
  qtModifiers = Qt::NoModifier;
  if (vk >= VK_DIGIT_0 && vk <= VK_DIGIT_0 + 9) {
    qtKey = Qt::Key_0 + static_cast<int>(vk - VK_DIGIT_0);
    return true;
  }
  // The inverse of the keypad branch above: a numpad code gives the plain digit key with
  // KeypadModifier.
  if (vk >= VK_NUMPAD_0 && vk <= VK_NUMPAD_0 + 9) {
    qtKey = Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD_0);
    qtModifiers = Qt::KeypadModifier;
    return true;
  }
  if (vk >= VK_LETTER_A && vk <= VK_LETTER_A + 25) {
    qtKey = Qt::Key_A + static_cast<int>(vk - VK_LETTER_A);
    return true;
  }
  if (vk >= VK_F1 && vk <= VK_F1 + 11) {
    qtKey = Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    return true;
  }
  // Same table as the forward mapping, so only its first Qt key for each code is ever returned.
  for (const KeyPair& pair : NAMED_KEYS) {
    if (pair.virtualKey == vk) {
      qtKey = pair.qtKey;
      return true;
    }
  }
  return false;
}

}  // namespace morvane
