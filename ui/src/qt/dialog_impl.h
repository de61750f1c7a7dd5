// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of a Dialog while it runs: its window, controls, timers and the
// modal loop. Shared by the files of the dialog layer that build, run and
// drive the window.

#include <QEventLoop>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

#include "ui/dialog.h"
#include "window_internal.h"

namespace morvane {

struct Dialog::Impl {
  int templateId;
  Dialog* owner;
  const DialogTemplate* tmpl = nullptr;
  std::unique_ptr<DialogWindow> window;
  DialogWindow::Controls controls;
  std::map<int, QTimer*> timers;
  std::set<int> pendingTicks;
  QEventLoop* loop = nullptr;
  bool ended = false;
  bool running = false;
  int result = 0;

  Impl(int id, Dialog* ownerDialog) : templateId(id), owner(ownerDialog) {}

  ControlSlot* Find(int id) const {
    for (const auto& slot : controls) {
      if (slot->id == id) return slot.get();
    }
    return nullptr;
  }

  void Build(Dialog& dialog, QWidget* parent);
  void Destroy();
};

}  // namespace morvane
