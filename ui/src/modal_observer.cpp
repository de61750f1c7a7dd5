// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/modal_observer.h"

#include "dialog_state.h"

namespace morvane {

namespace {

// One observer for the whole process. A null value means none is installed, and notifications are
// then dropped.
ModalObserver g_modalObserver = nullptr;

}  // namespace

// Replaces any earlier observer, and passing nullptr removes it.
void SetModalObserver(ModalObserver observer) { g_modalObserver = observer; }

bool HasModalObserver() { return g_modalObserver != nullptr; }

void NotifyModalObserver(Dialog& dialog, bool running) {
  if (g_modalObserver != nullptr) g_modalObserver(dialog, running);
}

}  // namespace morvane
