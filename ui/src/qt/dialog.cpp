// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "dialog_impl.h"
#include "resources/program_icon.h"
#include "ui/qt_bridge.h"

namespace morvane {

Dialog::~Dialog() {
  if (impl->window) impl->Destroy();
}

int Dialog::DoModal() {
  if (impl->window || QApplication::instance() == nullptr) return -1;
  if (!impl->StartRun()) return -1;

  Dialog* owner = impl->RunOwner(*this);
  QWidget* parent = (owner != nullptr && owner->impl->window) ? owner->impl->window.get() : nullptr;
  const QPointer<QWidget> parentWindow = parent;
  impl->Build(*this, parent);
  impl->window->setWindowModality(Qt::ApplicationModal);

  const bool focusFirst = OnInitDialog();
  if (!impl->ended) {
    if (focusFirst) {
      for (const auto& slot : impl->controls) {
        if ((slot->style & CTL_TAB_STOP) && slot->widget->isEnabled() && !slot->widget->isHidden()) {
          slot->widget->setFocus(Qt::OtherFocusReason);
          break;
        }
      }
    }
    impl->window->show();
    impl->window->activateWindow();
    QEventLoop loop;
    impl->loop = &loop;
    impl->running = true;
    if (HasModalObserver()) {
      QTimer::singleShot(0, &loop, [this] {
        if (impl->running) NotifyModalObserver(*this, true);
      });
    }
    if (!impl->ended) loop.exec(QEventLoop::DialogExec);
    impl->running = false;
    impl->loop = nullptr;
    NotifyModalObserver(*this, false);
  }
  const int result = impl->result;
  impl->Destroy();
  // However the run ended (even from OnInitDialog), the owner takes the
  // activation back, and with it the focus on the control that had it; the
  // window manager alone may leave no window active.
  if (parentWindow != nullptr && parentWindow->isVisible()) {
    parentWindow->raise();
    parentWindow->activateWindow();
  }
  return result;
}

void Dialog::EndDialog(int result) {
  if (!impl->window) return;
  impl->ended = true;
  impl->result = result;
  impl->window->hide();
  if (impl->loop != nullptr) impl->loop->exit(0);
}

bool Dialog::HasWindow() const { return impl->window != nullptr; }
bool Dialog::IsRunningModal() const { return impl->running && !impl->ended; }

void Dialog::SetCaption(const std::string& text) {
  if (impl->window) impl->window->setWindowTitle(ToQt(text));
}

std::string Dialog::Caption() const { return impl->window ? FromQt(impl->window->windowTitle()) : std::string(); }

void Dialog::CenterWindow() {
  if (!impl->window) return;
  QWidget* w = impl->window.get();
  QRect area;
  if (w->parentWidget() != nullptr && w->parentWidget()->isVisible()) {
    area = w->parentWidget()->window()->frameGeometry();
  } else if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  const QSize size = w->frameGeometry().size().expandedTo(w->size());
  w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void Dialog::SetVisible(bool visible) {
  if (!impl->window) return;
  impl->window->setVisible(visible);
  // Showing a window activates it, as on the platform.
  if (visible) impl->window->activateWindow();
}

bool Dialog::IsVisible() const { return impl->window && impl->window->isVisible(); }

void Dialog::SetIcon(int iconId, bool) {
  // Qt keeps one icon per window and scales it for the title bar and task bar.
  if (impl->window && iconId == PROGRAM_ICON_ID) impl->window->setWindowIcon(ProgramIcon());
}

void Dialog::InvalidateWindow() {
  if (impl->window) impl->window->update();
}

bool Dialog::SetTimer(int id, unsigned periodMs) {
  if (!impl->window) return false;
  QTimer*& timer = impl->timers[id];
  if (timer == nullptr) {
    timer = new QTimer(impl->window.get());
    // Qt does not fire a timer again while its own timeout handler runs, so a
    // tick handler's message box would see no further ticks. Each tick is
    // posted instead, at most one pending per id, so ticks reach OnTimer in
    // nested loops too, and a killed timer's pending tick is dropped.
    QObject::connect(timer, &QTimer::timeout, impl->window.get(), [this, id] {
      if (!impl->pendingTicks.insert(id).second) return;
      QMetaObject::invokeMethod(
          impl->window.get(),
          [this, id] {
            impl->pendingTicks.erase(id);
            if (IsTimerRunning(id)) OnTimer(id);
          },
          Qt::QueuedConnection);
    });
  }
  timer->start(static_cast<int>(std::min<unsigned>(periodMs, 0x7FFFFFFF)));
  return true;
}

void Dialog::KillTimer(int id) {
  auto it = impl->timers.find(id);
  if (it != impl->timers.end()) it->second->stop();
}

bool Dialog::IsTimerRunning(int id) const {
  auto it = impl->timers.find(id);
  return it != impl->timers.end() && it->second->isActive();
}

std::vector<int> Dialog::RunningTimers() const {
  std::vector<int> ids;
  for (const auto& [id, timer] : impl->timers) {
    if (timer->isActive()) ids.push_back(id);
  }
  return ids;
}

// ---------------------------------------------------------------------------

QWidget* DialogAccess::Window(const Dialog& dialog) { return dialog.impl->window.get(); }

QWidget* DialogAccess::Control(const Dialog& dialog, int id) {
  ControlSlot* slot = dialog.impl->Find(id);
  return slot != nullptr ? slot->widget : nullptr;
}

int DialogAccess::ControlId(const Dialog& dialog, const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    for (const auto& slot : dialog.impl->controls) {
      if (slot->widget == widget) return slot->id;
    }
  }
  return NO_CONTROL_ID;
}

}  // namespace morvane
