// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup/write_signals.h"

#include <csignal>

namespace morvane {

void IgnoreWriteSignals() {
  // Ignored, these signals make the failing write return EPIPE or EFBIG instead.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace morvane
