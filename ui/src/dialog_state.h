// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every backend keeps of a dialog: its template, owner, controls and
// result. Each backend's Dialog::Impl (its dialog_impl.h) derives from it and
// adds the window.

#include "control_slot.h"
#include "ui/dialog.h"

namespace morvane {

struct DialogState {
  int templateId;
  Dialog* owner;  // as constructed
  const DialogTemplate* given = nullptr;  // the caller's own template, else looked up by id
  const DialogTemplate* tmpl = nullptr;
  ControlSlots controls;
  bool ended = false;
  int result = 0;

  DialogState(int id, Dialog* ownerDialog) : templateId(id), owner(ownerDialog) {}
  DialogState(const DialogTemplate& t, Dialog* ownerDialog) : templateId(t.id), owner(ownerDialog), given(&t) {}

  // Looks up the template and clears what a previous run left; false when
  // there is no such template.
  bool StartRun();
  ControlSlot* Find(int id) const;
  // The dialog whose window owns this one's run: the owner given at
  // construction, else the application's main window; never the dialog itself.
  Dialog* RunOwner(const Dialog& self) const;
};

// The observer set with SetModalObserver (ui/modal_observer.h), told by each
// backend when a modal loop starts and ends.
bool HasModalObserver();
void NotifyModalObserver(Dialog& dialog, bool running);

}  // namespace morvane
