// SPDX-License-Identifier: GPL-3.0-or-later
// The hourglass for the lifetime of a WaitCursor, then the cursor it replaced.

#include "win32_internal.h"

#include "ui/wait_cursor.h"

namespace morvane {

namespace {
HCURSOR g_replaced = nullptr;
int g_depth = 0;
}  // namespace

WaitCursor::WaitCursor() {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  if (g_depth++ == 0) g_replaced = previous;
  active = true;
}

WaitCursor::~WaitCursor() { Restore(); }

void WaitCursor::Restore() {
  if (!active) return;
  active = false;
  if (--g_depth == 0) SetCursor(g_replaced != nullptr ? g_replaced : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
}

}  // namespace morvane
