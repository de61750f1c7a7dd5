// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of a Dialog while it runs on Qt: its window, timers and the modal
// loop beside the shared bookkeeping.

#include <QEventLoop>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

#include "dialog_state.h"
#include "ui/dialog.h"
#include "window_internal.h"

namespace morvane {

struct Dialog::Impl : DialogState {
  using DialogState::DialogState;

  std::unique_ptr<DialogWindow> window;
  std::map<int, QTimer*> timers;
  std::set<int> pendingTicks;
  QEventLoop* loop = nullptr;
  bool running = false;

  void Build(Dialog& dialog, QWidget* parent);
  void Destroy();
};

}  // namespace morvane
