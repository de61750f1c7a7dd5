// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list view's widget and the model that asks its RowSource for the rows
// the view paints, and for no others.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include "control_slot.h"

namespace morvane {

class RowSourceModel : public QAbstractTableModel {
 public:
  RowSourceModel(const ControlSlot& record, QObject* parent) : QAbstractTableModel(parent), slot(record) {}

  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetHeadings(const QStringList& headings);
  const QStringList& Headings() const { return columns; }
  // Takes the source's row count again; every shown row is asked for anew.
  void Reset();

 private:
  const ControlSlot& slot;
  QStringList columns;
  int count = 0;  // kept: the view asks for it far more often than the source changes
};

QTableView* MakeListView(ControlSlot& slot, QWidget* parent);

}  // namespace morvane
