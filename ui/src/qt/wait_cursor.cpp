// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace morvane {

WaitCursor::WaitCursor() {
  // Only a GUI application has a cursor; elsewhere nothing is set and active stays false.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    active = true;
  }
}

WaitCursor::~WaitCursor() { Restore(); }

void WaitCursor::Restore() {
  if (!active) return;
  // Cleared first, so a later Restore or the destructor pops nothing a second time.
  active = false;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace morvane
