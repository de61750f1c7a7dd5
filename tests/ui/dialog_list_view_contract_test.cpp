// SPDX-License-Identifier: GPL-3.0-or-later
// List views over a row source: only the rows on screen are asked for, the
// headings and cells show what the program gives, and the selection follows
// the keys and the program. Runs unchanged on every backend.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "uitest/control_views.h"
#include "uitest/dialog_driver.h"
#include "uitest/probe_dialog.h"

namespace morvane {

using namespace uitest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Counts what it is asked: a record of any length costs only what is shown.
class CountingRows : public RowSource {
 public:
  explicit CountingRows(int rows) : count(rows) {}
  int RowCount() const override { return count; }
  std::string CellText(int row, int column) const override {
    ++calls;
    asked.insert(row);
    return "r" + std::to_string(row) + " c" + std::to_string(column);
  }
  void Forget() const {
    calls = 0;
    asked.clear();
  }
  int count;
  mutable int calls = 0;
  mutable std::set<int> asked;
};

class SelectionList : public ListView {
 public:
  void OnSelectionChanged(int row) override { selections.push_back(row); }
  std::vector<int> selections;
};

class ListProbe : public ProbeDialog {
 public:
  ListProbe() : ProbeDialog(CONTROLS_PROBE) {}
  void DoDataExchange(DataExchange& exchange) override { exchange.Control(IDC_PROBE_LIST, list); }
  SelectionList list;
};

const std::vector<ListColumn> RECORD_COLUMNS = {
    {"Time", 60}, {"Operation", 40}, {"Port", 40}, {"Result", 40}, {"File", 60}};

// The list is 120 dialog units high: far fewer than this many rows fit.
constexpr int SCREENFUL_BOUND = 60;

TEST(ListView, AMillionRowSourceIsAskedOnlyForTheRowsOnScreen) {
  const int million = 1000000;
  CountingRows rows(million);
  ListProbe dialog;
  RunModal(dialog, [&] {
    dialog.list.SetColumns(RECORD_COLUMNS);
    dialog.list.SetRowSource(&rows);
    dialog.list.Repaint();
    ProcessEventsFor(50);
    EXPECT_EQ(dialog.list.RowCount(), million);
    EXPECT_FALSE(rows.asked.empty()) << "the first screen was never painted";
    EXPECT_LT(rows.asked.empty() ? million : *rows.asked.rbegin(), SCREENFUL_BOUND);
    EXPECT_LE(rows.calls, SCREENFUL_BOUND * static_cast<int>(RECORD_COLUMNS.size()) * 4);

    rows.Forget();
    dialog.list.SelectRow(million - 1);
    dialog.list.Repaint();
    ProcessEventsFor(50);
    EXPECT_FALSE(rows.asked.empty());
    EXPECT_GE(rows.asked.empty() ? 0 : *rows.asked.begin(), million - SCREENFUL_BOUND);
    EXPECT_LE(rows.calls, SCREENFUL_BOUND * static_cast<int>(RECORD_COLUMNS.size()) * 4);
    dialog.EndDialog(ENDED_BY_TEST);
  });
}

TEST(ListView, ShowsTheHeadingsAndTheSourcesTextPerRowAndColumn) {
  CountingRows rows(3);
  ListProbe dialog;
  RunModal(dialog, [&] {
    dialog.list.SetColumns(RECORD_COLUMNS);
    EXPECT_THAT(ListHeadingsShown(dialog, IDC_PROBE_LIST), ElementsAre("Time", "Operation", "Port", "Result", "File"));
    dialog.list.SetColumns({{"Port", 40}, {"State — 状态", 80}});
    EXPECT_THAT(dialog.list.Headings(), ElementsAre("Port", "State — 状态"));
    EXPECT_THAT(ListHeadingsShown(dialog, IDC_PROBE_LIST), ElementsAre("Port", "State — 状态"));
    dialog.list.SetRowSource(&rows);
    EXPECT_EQ(ListCellShown(dialog, IDC_PROBE_LIST, 0, 0), "r0 c0");
    EXPECT_EQ(ListCellShown(dialog, IDC_PROBE_LIST, 2, 1), "r2 c1");
    dialog.list.SetRowSource(nullptr);
    EXPECT_EQ(dialog.list.RowCount(), 0);
    dialog.EndDialog(ENDED_BY_TEST);
  });
}

TEST(ListView, ArrowKeysMoveTheSelectionAndTellTheProgram) {
  CountingRows rows(100);
  ListProbe dialog;
  RunModal(dialog, [&] {
    dialog.list.SetColumns(RECORD_COLUMNS);
    dialog.list.SetRowSource(&rows);
    EXPECT_EQ(dialog.list.SelectedRow(), -1);
    dialog.list.SetFocus();
    EXPECT_EQ(FocusedId(dialog), IDC_PROBE_LIST);
    dialog.list.SelectRow(0);
    PressKey(dialog, VK_DOWN);
    PressKey(dialog, VK_DOWN);
    EXPECT_EQ(dialog.list.SelectedRow(), 2);
    PressKey(dialog, VK_END);
    EXPECT_EQ(ListSelectionShown(dialog, IDC_PROBE_LIST), 99);
    PressKey(dialog, 'S');  // a letter in the list is no mnemonic ("&Start") and searches nothing
    EXPECT_TRUE(dialog.IsRunningModal());
    dialog.EndDialog(ENDED_BY_TEST);
  });
  EXPECT_THAT(dialog.list.selections, ElementsAre(1, 2, 99));
  EXPECT_THAT(dialog.commands, IsEmpty());
}

TEST(ListView, TheProgramsSelectionIsShownAndKeptOrDroppedAsTheRowsChange) {
  struct Case {
    int select;     // SelectRow
    int newCount;   // the source's count before RowsChanged
    int afterSelect;
    int afterChange;
  };
  const Case cases[] = {
      {5, 10, 5, 5},     // kept when still in range
      {8, 5, 8, -1},     // dropped when the row is gone
      {-1, 10, -1, -1},  // none stays none
      {10, 10, -1, -1},  // out of range: none
  };
  for (const Case& c : cases) {
    CountingRows rows(10);
    ListProbe dialog;
    RunModal(dialog, [&] {
      dialog.list.SetColumns(RECORD_COLUMNS);
      dialog.list.SetRowSource(&rows);
      dialog.list.SelectRow(c.select);
      EXPECT_EQ(ListSelectionShown(dialog, IDC_PROBE_LIST), c.afterSelect) << "select " << c.select;
      rows.count = c.newCount;
      dialog.list.RowsChanged();
      EXPECT_EQ(dialog.list.RowCount(), c.newCount);
      EXPECT_EQ(dialog.list.SelectedRow(), c.afterChange) << "select " << c.select << " count " << c.newCount;
      dialog.list.SetRowSource(&rows);
      EXPECT_EQ(dialog.list.SelectedRow(), -1) << "a new source starts without a selection";
      dialog.list.SelectRow(1);
      dialog.list.SetColumns({{"Port", 40}});
      EXPECT_EQ(ListSelectionShown(dialog, IDC_PROBE_LIST), -1) << "new columns start without a selection";
      dialog.EndDialog(ENDED_BY_TEST);
    });
    EXPECT_THAT(dialog.list.selections, IsEmpty()) << "the program's own selection is not reported back";
  }
}

}  // namespace

}  // namespace morvane
