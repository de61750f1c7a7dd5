// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_image.h"

#include <QPixmap>
#include <QWidget>

#include "ui/qt_bridge.h"
#include "window_internal.h"

namespace morvane {

// Returns false when the dialog has no window, and otherwise whether writing the grabbed image as
// a PNG succeeded.
bool SaveWindowImage(const Dialog& dialog, const std::string& pngPath) {
  QWidget* window = DialogAccess::Window(dialog);
  if (window == nullptr) return false;
  return window->grab().save(ToQt(pngPath), "PNG");
}

}  // namespace morvane
