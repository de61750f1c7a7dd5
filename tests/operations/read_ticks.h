// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Driving a read dialog's ticks by hand, in step with what the line holds.

#include <cstdint>

#include "operations/read_software_dialog.h"
#include "read_fixture.h"

namespace morvane {

// The tick of whichever phase runs; false when none does.
inline bool Tick(ReadSoftwareDialog& dialog) {
  if (dialog.IsTimerRunning(ReadSoftwareDialog::TIMER_IDENT)) {
    dialog.OnTimer(ReadSoftwareDialog::TIMER_IDENT);
  } else if (dialog.IsTimerRunning(ReadSoftwareDialog::TIMER_BLOCKS)) {
    dialog.OnTimer(ReadSoftwareDialog::TIMER_BLOCKS);
  } else {
    return false;
  }
  return true;
}

// Ticks until `blocks` blocks are in; after the last block, also the tick
// that finds the line quiet and ends the read. A tick that found too little
// has taken in all the line held, so the next one waits until the line brings
// more: the ticks never outrun the line and the wait counter stays far from
// its limit. A read that stalls is ended, so a failing test does not wait out
// the modal run's time limit.
inline bool TickUntil(ReadSoftwareDialog& dialog, int line, std::uint32_t blocks) {
  int quietTicks = 0;
  while (dialog.ReceivedBlocks() < blocks || (blocks == dialog.BlockCount() && !dialog.RunningTimers().empty())) {
    const std::uint32_t before = dialog.ReceivedBlocks();
    const auto identifying = [&] { return dialog.IsTimerRunning(ReadSoftwareDialog::TIMER_IDENT); };
    const bool wasIdentifying = identifying();
    if (!Tick(dialog)) return false;
    if (dialog.ReceivedBlocks() != before || wasIdentifying != identifying()) continue;
    // Every block is in: only ticks that find the line quiet end the read.
    const bool settling = dialog.BlockCount() != 0 && dialog.ReceivedBlocks() == dialog.BlockCount();
    if (settling ? ++quietTicks > static_cast<int>(ReadExchange::END_QUIET_MS / ReadSoftwareDialog::TICK_MS)
                 : !WaitReadable(line)) {
      dialog.OnCancel();
      return false;
    }
  }
  return true;
}

}  // namespace morvane
