// SPDX-License-Identifier: GPL-3.0-or-later
// Window timers with fixed ids on the dialog's window. WM_TIMER is a posted
// message, so ticks reach OnTimer inside any nested loop (a message box's).

#include "win32_internal.h"

namespace morvane {

bool Dialog::SetTimer(int id, unsigned periodMs) {
  if (impl->hwnd == nullptr) return false;
  if (::SetTimer(impl->hwnd, static_cast<UINT_PTR>(id), periodMs, nullptr) == 0) return false;
  impl->timers.insert(id);
  return true;
}

void Dialog::KillTimer(int id) {
  if (impl->timers.erase(id) != 0 && impl->hwnd != nullptr) ::KillTimer(impl->hwnd, static_cast<UINT_PTR>(id));
}

bool Dialog::IsTimerRunning(int id) const { return impl->timers.count(id) != 0; }

std::vector<int> Dialog::RunningTimers() const { return {impl->timers.begin(), impl->timers.end()}; }

}  // namespace morvane
