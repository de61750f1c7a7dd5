// SPDX-License-Identifier: GPL-3.0-or-later
// What the Qt widgets of the newer controls show.

#include "uitest/control_views.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QTableView>
#include <QWidget>

#include <cmath>

#include "ui/qt_bridge.h"

namespace morvane {

namespace uitest {

namespace {

// The control's widget if it is a QTableView, else nullptr; qobject_cast also gives nullptr for a
// missing control.
QTableView* ListOf(const Dialog& dialog, int id) {
  return qobject_cast<QTableView*>(DialogAccess::Control(dialog, id));
}

// A font set in pixels reports a point size of -1, so its pixel size stands in.
double FontSize(const QFont& font) { return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize(); }

}  // namespace

LookShown TextLookShown(const Dialog& dialog, int id) {
  const QWidget* w = DialogAccess::Control(dialog, id);
  if (w == nullptr) return {};
  LookShown shown;
  // rgb() includes an alpha byte; masking with 0xFFFFFF leaves 0xRRGGBB.
  shown.foreground = w->palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu;
  shown.background = w->palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
  shown.bold = w->font().weight() >= QFont::Bold;
  // Ratio of the control's font to its window's font, rounded: 12 over 9 gives 133.
  shown.sizePercent = static_cast<int>(std::lround(100.0 * FontSize(w->font()) / FontSize(w->window()->font())));
  return shown;
}

std::string AccessibleNameShown(const Dialog& dialog, int id) {
  const QWidget* w = DialogAccess::Control(dialog, id);
  return w != nullptr ? w->accessibleName().toStdString() : std::string();
}

std::vector<std::string> ListHeadingsShown(const Dialog& dialog, int id) {
  std::vector<std::string> headings;
  const QTableView* view = ListOf(dialog, id);
  if (view == nullptr) return headings;
  const QAbstractItemModel* model = view->model();
  // One heading per model column, taken from horizontal header data, as a header view would ask
  // for it.
  for (int c = 0; c < model->columnCount(); ++c) {
    headings.push_back(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
  }
  return headings;
}

std::string ListCellShown(const Dialog& dialog, int id, int row, int column) {
  const QTableView* view = ListOf(dialog, id);
  if (view == nullptr) return {};
  // An out-of-range row or column gives an invalid index whose data is empty, so "" comes back.
  return view->model()->index(row, column).data(Qt::DisplayRole).toString().toStdString();
}

int ListSelectionShown(const Dialog& dialog, int id) {
  const QTableView* view = ListOf(dialog, id);
  if (view == nullptr) return -1;
  const QModelIndexList rows = view->selectionModel()->selectedRows();
  // With several rows selected, only the first in the list is reported.
  return rows.isEmpty() ? -1 : rows.front().row();
}

}  // namespace uitest

}  // namespace morvane
