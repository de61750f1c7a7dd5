// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminal/write_failure.h"

#include <ios>

namespace morvane {

namespace {

int WriteFailureSlot() {
  // Made once, so every stream keeps its mark in the same slot.
  static const int slot = std::ios_base::xalloc();
  return slot;
}

}  // namespace

void MarkWriteFailureReported(std::ostream& out) { out.iword(WriteFailureSlot()) = 1; }

// A stream never marked still holds the slot's initial 0.
bool WriteFailureReported(std::ostream& out) { return out.iword(WriteFailureSlot()) != 0; }

}  // namespace morvane
