// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup/write_signals.h"

namespace morvane {

// Windows raises no signal for a failed write: the write returns an error.
void IgnoreWriteSignals() {}

}  // namespace morvane
