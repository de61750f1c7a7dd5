// SPDX-License-Identifier: GPL-3.0-or-later
// List views over a RowSource: an owner-data report view, which keeps no rows
// and asks for the text of each row as it paints it.

#include "win32_internal.h"

#include <algorithm>

#include "backend.h"

namespace morvane {

namespace {

int SelectedOf(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }

void SetRowState(HWND list, int row, UINT state) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = state;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ReportSelection(ControlSlot& slot, int row) {
  if (row == slot.reportedRow) return;
  slot.reportedRow = row;
  if (!slot.quietSelection && slot.list != nullptr) slot.list->OnSelectionChanged(row);
}

void AnswerCellText(const ControlSlot& slot, NMLVDISPINFOW& info) {
  LVITEMW& item = info.item;
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
  item.pszText[0] = L'\0';
  if (slot.rows == nullptr || item.iItem < 0 || item.iItem >= backend::ListRowCount(slot)) return;
  const std::wstring text = Wide(slot.rows->CellText(item.iItem, item.iSubItem));
  lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}

}  // namespace

void PrepareListView(ControlSlot& slot) {
  const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
  SendMessageW(slot.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
}

void SettleListSelection(Dialog& dialog, HWND list) {
  ControlSlot* slot = SlotOfWindow(dialog, list);
  if (slot != nullptr && slot->kind == ControlKind::ListView) ReportSelection(*slot, SelectedOf(list));
}

bool HandleListNotify(Dialog& dialog, const NMHDR& header) {
  ControlSlot* slot = SlotOfWindow(dialog, header.hwndFrom);
  if (slot == nullptr || slot->kind != ControlKind::ListView) return false;
  switch (header.code) {
    case LVN_GETDISPINFOW:
      AnswerCellText(*slot, *reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
      return true;
    case LVN_ODFINDITEMW:
      // Typing to find a row would read every row of the source: nothing is found.
      SetWindowLongPtrW(GetParent(slot->hwnd), DWLP_MSGRESULT, -1);
      return true;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      if (!(change.uChanged & LVIF_STATE) || !((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) return true;
      // A move of the selection comes as a clear, then a set: a clear is
      // judged once the dialog's queue comes back to it, when the set has come.
      if (change.uNewState & LVIS_SELECTED) {
        ReportSelection(*slot, change.iItem);
      } else {
        PostMessageW(GetParent(slot->hwnd), LIST_SELECTION_SETTLED, 0, reinterpret_cast<LPARAM>(slot->hwnd));
      }
      return true;
    }
    default:
      return false;
  }
}

void backend::SetColumns(ControlSlot& slot, const std::vector<ListColumn>& columns) {
  const bool quiet = slot.quietSelection;
  slot.quietSelection = true;
  SelectRow(slot, -1);
  slot.quietSelection = quiet;
  while (SendMessageW(slot.hwnd, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    RECT width{0, 0, columns[i].width, 0};
    MapDialogRect(GetParent(slot.hwnd), &width);
    std::wstring heading = Wide(columns[i].heading);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = width.right;
    column.pszText = heading.data();
    column.iSubItem = static_cast<int>(i);
    SendMessageW(slot.hwnd, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

std::vector<std::string> backend::Headings(const ControlSlot& slot) {
  std::vector<std::string> headings;
  for (int i = 0;; ++i) {
    wchar_t text[256] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 256;
    if (!SendMessageW(slot.hwnd, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column))) break;
    headings.push_back(Utf8(text));
  }
  return headings;
}

void backend::ResetRows(ControlSlot& slot, bool keepSelection) {
  const int selected = keepSelection ? SelectedOf(slot.hwnd) : -1;
  const int count = slot.rows != nullptr ? std::max(0, slot.rows->RowCount()) : 0;
  const bool quiet = slot.quietSelection;
  slot.quietSelection = true;
  SendMessageW(slot.hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), keepSelection ? LVSICF_NOSCROLL : 0);
  SelectRow(slot, selected < count ? selected : -1);
  InvalidateRect(slot.hwnd, nullptr, TRUE);
  slot.quietSelection = quiet;
}

int backend::ListRowCount(const ControlSlot& slot) {
  return static_cast<int>(SendMessageW(slot.hwnd, LVM_GETITEMCOUNT, 0, 0));
}

int backend::SelectedRow(const ControlSlot& slot) { return SelectedOf(slot.hwnd); }

void backend::SelectRow(ControlSlot& slot, int row) {
  // Cleared row by row: one row at most is selected and one focused, where
  // item -1 would visit every row of the source (Wine does, each time the
  // rows change).
  for (const UINT which : {LVNI_SELECTED, LVNI_FOCUSED}) {
    const int marked = static_cast<int>(SendMessageW(slot.hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), which));
    if (marked >= 0) SetRowState(slot.hwnd, marked, 0);
  }
  if (row >= 0) {
    SetRowState(slot.hwnd, row, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(slot.hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  }
  slot.reportedRow = SelectedOf(slot.hwnd);
}

}  // namespace morvane
