// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Access from Qt code (the shared test support) to the widgets behind a
// dialog; on the include path of the Qt build only. Dialog code of the
// program does not use this header.

#include <string>

#include "ui/modal_observer.h"

class QWidget;
class QKeyEvent;

namespace morvane {

class Dialog;

struct DialogAccess {
  static QWidget* Window(const Dialog& dialog);  // nullptr without a window
  // The first control with that id, or nullptr.
  static QWidget* Control(const Dialog& dialog, int id);
  // The id of the control behind widget (or one of its children), NO_CONTROL_ID if none.
  static int ControlId(const Dialog& dialog, const QWidget* widget);
};

// Virtual-key code of a Qt key (Qt::Key value) with its modifiers; 0 if unknown.
unsigned VirtualKeyFromQtKey(int qtKey, unsigned qtModifiers);
// Virtual-key code of a key press: as VirtualKeyFromQtKey, except that the
// top-row digit keys (told by their XKB key code) give their digit whatever
// the shift state and keyboard layout.
unsigned VirtualKeyFromKeyPress(int qtKey, unsigned qtModifiers, unsigned nativeScanCode);
unsigned VirtualKeyOfEvent(const QKeyEvent& event);
// A Qt key and modifiers producing that virtual-key code; false if none.
bool QtKeyFromVirtualKey(unsigned virtualKey, int& qtKey, unsigned& qtModifiers);

// Text of a control widget as the wrappers report it (UTF-8; multi-line
// edits with CR LF line ends).
std::string WidgetText(const QWidget* widget);

// The file dialogs' filter string in Qt's form: "Images|*.bin;*.rom||" ->
// "Images (*.bin *.rom)"; a description that already ends with its patterns
// stays as it is ("rom image file(*.bin)|*.bin||" -> "rom image file(*.bin)");
// several entries are joined with ";;".
std::string QtFilterFromFilterString(const std::string& filter);

}  // namespace morvane
