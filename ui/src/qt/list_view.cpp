// SPDX-License-Identifier: GPL-3.0-or-later
// List views over a RowSource: a table view with uniform rows, so that it
// never measures, searches or sorts rows it does not show.

#include "list_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "backend.h"
#include "window_internal.h"

namespace morvane {

namespace {

// A table view set up as a single-column-style list, built only by MakeListView.
class ListViewWidget : public QTableView {
 public:
  using QTableView::QTableView;
  // Typing to find a row would read every row of the source.
  void keyboardSearch(const QString&) override {}

 protected:
  // Home and End go to the first and the last row, as in a list.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    // QTableView moves Home and End within the current row unless Control is held, so Control is
    // added to reach the first or last row.
    if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
  }
};

}  // namespace

// Only the invisible root has rows; the cached count is returned, and the source is not asked.
int RowSourceModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count; }

int RowSourceModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

QVariant RowSourceModel::data(const QModelIndex& index, int role) const {
  // Rows past the cached count can occur if the source shrank before Reset, and they show as
  // empty.
  if (role != Qt::DisplayRole || slot.rows == nullptr || !index.isValid() || index.row() >= count) return {};
  return ToQt(slot.rows->CellText(index.row(), index.column()));
}

QVariant RowSourceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // A section outside the headings gives no header text.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns.size()) {
    return {};
  }
  return columns[section];
}

void RowSourceModel::SetHeadings(const QStringList& headings) {
  // A full reset, because the column count changes with the headings.
  beginResetModel();
  columns = headings;
  endResetModel();
}

void RowSourceModel::Reset() {
  beginResetModel();
  // A null source or a negative count both become 0 rows.
  count = slot.rows != nullptr ? std::max(0, slot.rows->RowCount()) : 0;
  endResetModel();
}

QTableView* MakeListView(ControlSlot& slot, QWidget* parent) {
  auto* view = new ListViewWidget(parent);
  // Parented to the view, so the view deletes the model.
  slot.model = new RowSourceModel(slot, view);
  view->setModel(slot.model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setTabKeyNavigation(false);  // Tab leaves the list for the next control
  view->setWordWrap(false);
  view->setShowGrid(false);
  view->setCornerButtonEnabled(false);
  view->verticalHeader()->hide();
  // Fixed row heights: the view places row r without asking for any row's text.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setSortIndicatorShown(false);
  // The lambda holds slot by reference, so the slot must outlive the view; nothing is reported
  // while quietSelection is set or no list is bound.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [&slot] {
    if (slot.quietSelection || slot.list == nullptr) return;
    slot.list->OnSelectionChanged(backend::SelectedRow(slot));
  });
  return view;
}

void backend::SetColumns(ControlSlot& slot, const std::vector<ListColumn>& columns) {
  auto* view = static_cast<QTableView*>(slot.widget);
  QStringList headings;
  for (const ListColumn& c : columns) headings << ToQt(c.heading);
  // The model reset drops the selection, and this keeps that drop from reaching the list as a user
  // change.
  slot.quietSelection = true;
  slot.model->SetHeadings(headings);
  slot.quietSelection = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Widths are given in dialog units and converted with the dialog's base units stored in the
    // slot.
    view->setColumnWidth(static_cast<int>(i), DialogUnitsToPixelsX(columns[i].width, slot.base));
  }
}

std::vector<std::string> backend::Headings(const ControlSlot& slot) {
  std::vector<std::string> headings;
  for (const QString& h : slot.model->Headings()) headings.push_back(FromQt(h));
  return headings;
}

void backend::ResetRows(ControlSlot& slot, bool keepSelection) {
  // The row is read before the reset, which clears the selection.
  const int selected = keepSelection ? SelectedRow(slot) : -1;
  // The caller's quiet state is restored afterwards rather than cleared, so a caller that is
  // already quiet stays quiet.
  const bool quiet = slot.quietSelection;
  slot.quietSelection = true;
  slot.model->Reset();
  // The row is selected again only if it still exists: with row 5 selected and a new count of 3,
  // no row stays selected.
  if (selected >= 0 && selected < ListRowCount(slot)) SelectRow(slot, selected);
  slot.quietSelection = quiet;
}

// The cached count from the last Reset, not a fresh query of the source.
int backend::ListRowCount(const ControlSlot& slot) { return slot.model->rowCount({}); }

int backend::SelectedRow(const ControlSlot& slot) {
  const QModelIndexList rows = static_cast<QTableView*>(slot.widget)->selectionModel()->selectedRows();
  // With single selection there is at most one selected row; -1 means none.
  return rows.isEmpty() ? -1 : rows.front().row();
}

void backend::SelectRow(ControlSlot& slot, int row) {
  auto* view = static_cast<QTableView*>(slot.widget);
  // Any negative row clears the selection.
  if (row < 0) {
    view->selectionModel()->clear();
    return;
  }
  const QModelIndex index = slot.model->index(row, 0);
  // Makes the row current and selects all of its cells; unless quietSelection is set, the list
  // hears of this like a user's choice.
  view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(index);
}

}  // namespace morvane
