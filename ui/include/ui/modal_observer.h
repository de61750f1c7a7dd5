// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A watch on the dialogs' modal runs, for the test support and the tools that
// drive dialogs a program opens by itself; program code does not use it.

namespace morvane {

class Dialog;

// Called once a dialog's modal loop has started (inside the loop), and once
// more with running false when that loop ends; not at all for a dialog that
// ends before its loop starts. nullptr: no observer.
using ModalObserver = void (*)(Dialog& dialog, bool running);
void SetModalObserver(ModalObserver observer);

}  // namespace morvane
