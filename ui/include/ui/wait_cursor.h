// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morvane {

// Shows the wait cursor for its lifetime; with Qt, harmless without a Qt
// application.

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  void Restore();  // back to the normal cursor now; later calls do nothing

 private:
  bool active = false;
};

}  // namespace morvane
