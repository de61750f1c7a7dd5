// SPDX-License-Identifier: GPL-3.0-or-later
#include <Qt>

#include <gtest/gtest.h>

#include "ui/qt_bridge.h"
#include "ui/virtual_keys.h"

namespace morvane {

// Top-row digits map to 0x30–0x39 and keypad digits to 0x60–0x69. Arrows map to 0x25–0x28 with or
// without the keypad flag, and letters map to their capital whatever Shift does. Return and keypad
// Enter both give 0x0D, F1–F12 give 0x70–0x7B, and keys with no code, such as '!' and F13, give 0.
TEST(VirtualKeys, QtKeysMapToVirtualKeyCodes) {
  struct Case {
    int key;
    unsigned modifiers;
    unsigned vk;
  } const cases[] = {
      {Qt::Key_0, Qt::NoModifier, 0x30},     {Qt::Key_9, Qt::NoModifier, 0x39},
      {Qt::Key_0, Qt::KeypadModifier, 0x60}, {Qt::Key_5, Qt::KeypadModifier, 0x65},
      {Qt::Key_9, Qt::KeypadModifier, 0x69}, {Qt::Key_Left, Qt::NoModifier, 0x25},
      {Qt::Key_Up, Qt::NoModifier, 0x26},    {Qt::Key_Right, Qt::NoModifier, 0x27},
      {Qt::Key_Down, Qt::NoModifier, 0x28},  {Qt::Key_Return, Qt::NoModifier, 0x0D},
      {Qt::Key_Enter, Qt::KeypadModifier, 0x0D}, {Qt::Key_Space, Qt::NoModifier, 0x20},
      {Qt::Key_Escape, Qt::NoModifier, 0x1B}, {Qt::Key_Delete, Qt::NoModifier, 0x2E},
      {Qt::Key_A, Qt::NoModifier, 0x41},     {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
      {Qt::Key_F1, Qt::NoModifier, 0x70},    {Qt::Key_F12, Qt::NoModifier, 0x7B},
      {Qt::Key_Up, Qt::KeypadModifier, 0x26}, {Qt::Key_Exclam, Qt::NoModifier, 0},
      {Qt::Key_F13, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    // Hex output identifies the failing key and modifiers.
    EXPECT_EQ(VirtualKeyFromQtKey(c.key, c.modifiers), c.vk) << std::hex << c.key << " " << c.modifiers;
  }
}

TEST(VirtualKeys, EveryMappedCodeHasAQtKeyThatMapsBack) {
  // Every single-byte code is tried. Codes with no Qt key are skipped, and each of the others must
  // map back to itself.
  for (unsigned vk = 1; vk < 0x100; ++vk) {
    int key = 0;
    unsigned modifiers = 0;
    if (!QtKeyFromVirtualKey(vk, key, modifiers)) continue;
    EXPECT_EQ(VirtualKeyFromQtKey(key, modifiers), vk) << std::hex << vk;
  }
  int key = 0;
  unsigned modifiers = 0;
  // A keypad code comes back as the plain digit key plus the keypad modifier, which is how
  // VirtualKeyFromQtKey tells it from the top-row digit.
  EXPECT_TRUE(QtKeyFromVirtualKey(VK_NUMPAD_0 + 7, key, modifiers));
  EXPECT_EQ(key, Qt::Key_7);
  EXPECT_EQ(modifiers, static_cast<unsigned>(Qt::KeypadModifier));
  EXPECT_FALSE(QtKeyFromVirtualKey(0xFF, key, modifiers));
}

// With a key code, the physical key decides for the top row, so Shift or a French layout still
// gives the digit. Keypad keys, Enter and letters map as before, and the key after 0 gives
// nothing. With no key code only the Qt key counts, so Shift+5 reported as '%' gives 0.
TEST(VirtualKeys, TopRowDigitKeysGiveTheirDigitWhateverShiftAndLayoutMakeOfThem) {
  struct Case {
    int key;
    unsigned modifiers;
    unsigned scanCode;  // XKB key code; 0 where the platform gives none
    unsigned vk;
  } const cases[] = {
      {Qt::Key_Percent, Qt::ShiftModifier, 14, 0x35},   // Shift+5
      {Qt::Key_Exclam, Qt::ShiftModifier, 10, 0x31},    // Shift+1
      {Qt::Key_ParenRight, Qt::ShiftModifier, 19, 0x30},
      {Qt::Key_Ampersand, Qt::NoModifier, 10, 0x31},    // French layout, unshifted
      {Qt::Key_Agrave, Qt::NoModifier, 19, 0x30},
      {Qt::Key_5, Qt::KeypadModifier, 84, 0x65},        // keypad digits as before
      {Qt::Key_Enter, Qt::KeypadModifier, 104, 0x0D},
      {Qt::Key_5, Qt::NoModifier, 0, 0x35},             // no key code: the Qt key decides
      {Qt::Key_Percent, Qt::ShiftModifier, 0, 0},
      {Qt::Key_Q, Qt::NoModifier, 24, 0x51},
      {Qt::Key_Minus, Qt::NoModifier, 20, 0},           // the key after 0 is no digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFromKeyPress(c.key, c.modifiers, c.scanCode), c.vk) << std::hex << c.key << " " << c.scanCode;
  }
}

}  // namespace morvane
