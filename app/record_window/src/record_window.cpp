// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_window/record_window.h"

#include <chrono>
#include <optional>
#include <utility>

#include "base/system_files.h"
#include "record/service_record.h"
#include "service/escaped_text.h"
#include "service/record_chain_check.h"
#include "service/record_filters.h"

namespace morvane {

namespace {

// A refusal names the field as the window labels it.
const HistoryFieldNames FIELD_NAMES = {"Operation", "SHA-256", "Variant", "Since", "Until"};

// The columns' widths in dialog units, in the order of RECORD_COLUMN_HEADINGS.
constexpr int COLUMN_WIDTHS[RECORD_COLUMN_COUNT] = {78, 40, 44, 30, 36, 36, 54, 120, 220};

// Ticks between two showings of the rows found meanwhile.
constexpr int TICKS_PER_SHOWING = 10;

// Breaks named in the status; the rest are counted there and listed by history --check.
constexpr std::size_t BREAKS_NAMED = 3;

// Only spaces and tabs are trimmed, and an all-blank text gives "". For example, "  COM3 \t" has
// first 2 and last 5, so it yields substr(2, 4) = "COM3".
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A blank field gives nullopt, so the query leaves that filter unset instead of matching an empty
// text.
std::optional<std::string> Field(const Edit& edit) {
  std::string text = Trimmed(edit.Text());
  if (text.empty()) return std::nullopt;
  return text;
}

// "COM1, COM3" or "COM1 COM3": each port one filter, any of which a line may match.
std::vector<std::string> Ports(const std::string& text) {
  std::vector<std::string> ports;
  std::string port;
  // The appended comma flushes the last port. Runs of separators make no empty entries, so "COM1,,
  // COM3" gives {"COM1", "COM3"} and blank text gives no ports.
  for (const char c : text + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!port.empty()) ports.push_back(port);
      port.clear();
    } else {
      port += c;
    }
  }
  return ports;
}

std::string Count(std::uint64_t n, const char* one, const char* many) {
  // Only exactly 1 takes the singular: "1 line shown", but "0 lines shown".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string CannotRead(const std::string& path, const std::string& reason) {
  return "Cannot read the service record " + TerminalText(path) + " (" + reason +
         "): check that the file is there and that you may read it, or set MORVANE_RECORD to the record to show.";
}

}  // namespace

int RecordWindow::Source::RowCount() const { return static_cast<int>(rows_.RowCount()); }

std::string RecordWindow::Source::CellText(int row, int column) const {
  // A negative row or column, or a column at or past RECORD_COLUMN_COUNT, gives an empty cell.
  if (row < 0 || column < 0 || static_cast<std::size_t>(column) >= RECORD_COLUMN_COUNT) return "";
  return rows_.Row(static_cast<std::size_t>(row))[static_cast<std::size_t>(column)];
}

RecordWindow::RecordWindow(std::string recordPath, Dialog* owner)
    : Dialog(RecordWindowTemplate(), owner), path_(std::move(recordPath)) {
  // With no path given, the record's place is chosen here. When it is turned off, path_ stays
  // empty and openFailure_ holds the reason, and Search and CheckChain then stop at that empty
  // path.
  if (path_.empty()) {
    const RecordPlace place = ChooseRecordPlace(std::nullopt, false);
    if (place.enabled) {
      path_ = place.path;
    } else {
      openFailure_ = "There is no service record to show (" +
                     (place.why.empty() ? std::string("it is turned off") : TerminalText(place.why)) +
                     "): set MORVANE_RECORD to the record to show.";
    }
  }
}

RecordWindow::~RecordWindow() {
  // The check was handed checkFile_, so it is destroyed before that file is closed.
  check_.reset();
  if (checkFile_ != nullptr) std::fclose(checkFile_);
}

void RecordWindow::DoDataExchange(DataExchange& exchange) {
  Dialog::DoDataExchange(exchange);
  exchange.Control(IDC_RECORD_PORT, portEdit);
  exchange.Control(IDC_RECORD_LABEL, labelEdit);
  exchange.Control(IDC_RECORD_OPERATION, operationEdit);
  exchange.Control(IDC_RECORD_VARIANT, variantEdit);
  exchange.Control(IDC_RECORD_SHA256, sha256Edit);
  exchange.Control(IDC_RECORD_FILE, fileEdit);
  exchange.Control(IDC_RECORD_SINCE, sinceEdit);
  exchange.Control(IDC_RECORD_UNTIL, untilEdit);
  exchange.Control(IDC_RECORD_FAILED, failedBox);
  exchange.Control(IDC_RECORD_SEARCH, searchButton);
  exchange.Control(IDC_RECORD_LIST, list);
  exchange.Control(IDC_RECORD_STATUS, status);
  exchange.Control(IDC_RECORD_CHECK, checkButton);
  exchange.Control(IDCANCEL, closeButton);
}

bool RecordWindow::OnInitDialog() {
  Dialog::OnInitDialog();
  const std::pair<Edit*, const char*> names[] = {
      {&portEdit, "Port"},       {&labelEdit, "Label"}, {&operationEdit, "Operation"}, {&variantEdit, "Variant"},
      {&sha256Edit, "SHA-256"},  {&fileEdit, "File"},   {&sinceEdit, "Since"},         {&untilEdit, "Until"}};
  for (const auto& [edit, name] : names) edit->SetAccessibleName(name);
  portEdit.SetToolTip("One port or more, as named (COM3) or by device, between commas or blanks");
  labelEdit.SetToolTip("Lines whose label contains this text");
  sha256Edit.SetToolTip("The start of the image's SHA-256: 8 to 64 hex digits");
  fileEdit.SetToolTip("The file's path, or its name alone");
  for (Edit* when : {&sinceEdit, &untilEdit}) {
    when->SetToolTip("A date (2026-12-01), a time in UTC (2026-12-01T14:00) or an age (2 days, 3 hours, 1 week)");
  }
  failedBox.SetAccessibleName("Failed only");
  searchButton.SetAccessibleName("Search");
  checkButton.SetAccessibleName("Check chain");
  closeButton.SetAccessibleName("Close");
  list.SetAccessibleName("Service record lines");
  status.SetAccessibleName("Status");
  std::vector<ListColumn> columns;
  for (std::size_t i = 0; i < RECORD_COLUMN_COUNT; ++i) columns.push_back({RECORD_COLUMN_HEADINGS[i], COLUMN_WIDTHS[i]});
  list.SetColumns(columns);
  list.SetRowSource(&source_);
  // openFailure_ is tested again after Search, because Search sets it when the record cannot be
  // opened.
  if (openFailure_.empty()) Search();
  if (!openFailure_.empty()) {
    ShowStatus();
    // Told once the window is up, over it.
    tellOnTick_ = true;
    // The window is not visible yet during OnInitDialog, so the first tick shows the failure
    // instead.
    SetTimer(RECORD_TIMER, RECORD_TICK_MS);
  }
  return true;
}

bool RecordWindow::Busy() const { return (rows_.IsOpen() && !rows_.Done()) || (check_ && !check_->Done()); }

void RecordWindow::Refuse(const std::string& text) {
  // A message box runs its own loop: no tick may read on meanwhile.
  KillTimer(RECORD_TIMER);
  MessageBox(text);
  if (Busy()) SetTimer(RECORD_TIMER, RECORD_TICK_MS);
}

bool RecordWindow::Search() {
  HistoryQuery query;
  query.ports = Ports(portEdit.Text());
  query.label = Field(labelEdit);
  query.operation = Field(operationEdit);
  query.variant = Field(variantEdit);
  query.sha256 = Field(sha256Edit);
  query.file = Field(fileEdit);
  query.since = Field(sinceEdit);
  query.until = Field(untilEdit);
  query.failed = failedBox.IsChecked();
  std::string refusal;
  const std::optional<HistoryFilters> filters = MakeHistoryFilters(query, refusal, FIELD_NAMES);
  // Refused filters change nothing: the rows and the view stay as they were, and false tells the
  // caller.
  if (!filters) {
    Refuse(refusal);
    return false;
  }
  if (path_.empty()) return false;  // no record: openFailure_ says why
  std::string reason;
  // A record that cannot be opened still counts as a search: the view is told the rows changed and
  // shows nothing, and the message box waits for a visible window.
  if (!rows_.Open(path_, *filters, reason)) {
    openFailure_ = CannotRead(path_, reason);
    list.RowsChanged();
    shownCount_ = 0;
    ShowStatus();
    if (HasWindow() && IsVisible()) Refuse(openFailure_);
    return true;
  }
  openFailure_.clear();
  // The first screen before anything is shown: the record's tail is enough for it.
  std::uint64_t before = rows_.BytesRead();
  // The loop stops at 64 rows, at 256 KiB read since this search began, or when IndexMore reports
  // nothing more. For example, a tail of 256 KiB holding 40 rows shows 40, and the ticks find the
  // rest.
  while (rows_.RowCount() < RECORD_FIRST_SCREEN_ROWS && rows_.BytesRead() - before < RECORD_FIRST_SCREEN_BYTES &&
         rows_.IndexMore(1)) {
  }
  shownCount_ = static_cast<int>(rows_.RowCount());
  ticksSinceShown_ = 0;
  list.RowsChanged();
  if (list.RowCount() > 0) list.SelectRow(0);
  ShowStatus();
  // The timer runs only while rows remain to be read or a check is running.
  if (Busy()) SetTimer(RECORD_TIMER, RECORD_TICK_MS);
  return true;
}

void RecordWindow::CheckChain() {
  if (path_.empty()) {
    Refuse(openFailure_);
    return;
  }
  // A new check replaces any running one. It reads through its own handle, apart from rows_, and
  // the old check is dropped before its file is closed.
  check_.reset();
  if (checkFile_ != nullptr) std::fclose(checkFile_);
  std::string reason;
  checkFile_ = OpenSharedForReading(path_, reason);
  if (checkFile_ == nullptr) {
    checkVerdict_ = CannotRead(path_, reason);
    ShowStatus();
    Refuse(checkVerdict_);
    return;
  }
  check_ = std::make_unique<RecordChainCheck>(checkFile_, path_);
  checkVerdict_.clear();
  ShowStatus();
  SetTimer(RECORD_TIMER, RECORD_TICK_MS);
}

void RecordWindow::OnCommand(int id) {
  if (id == IDC_RECORD_SEARCH) {
    Search();
  } else if (id == IDC_RECORD_CHECK) {
    CheckChain();
  } else {
    Dialog::OnCommand(id);
  }
}

void RecordWindow::OnTimer(int id) {
  // Any other timer goes to the base class.
  if (id != RECORD_TIMER) return Dialog::OnTimer(id);
  // The deferred open failure takes a whole tick of its own, and Refuse restarts the timer only if
  // something is busy.
  if (tellOnTick_) {
    tellOnTick_ = false;
    Refuse(openFailure_);
    return;
  }
  // Slices until the tick's time is used: the window answers between two
  // ticks however fast the machine reads.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(RECORD_TICK_WORK_MS);
  // The do-while always runs at least one slice, even when the last tick overran. Reading and
  // checking both advance within the same 12 of the 20 ms.
  do {
    if (rows_.IsOpen() && !rows_.Done()) rows_.IndexMore(RECORD_SLICE_BYTES);
    if (check_ && !check_->Done()) {
      check_->CheckMore(RECORD_SLICE_BYTES);
      if (check_->Done()) TellVerdict();
    }
  } while (Busy() && std::chrono::steady_clock::now() < until);
  // The rows found lie below those on screen: the view takes them every few
  // ticks (a list view's count costs more to change on some systems than a
  // slice costs to read), and all of them at the end.
  ++ticksSinceShown_;
  // New rows reach the view after 10 ticks (about 200 ms at 20 ms a tick) or when reading is done.
  // For example, shownCount_ 64 against 500 found waits for the tenth tick.
  if (static_cast<int>(rows_.RowCount()) != shownCount_ && (rows_.Done() || ticksSinceShown_ >= TICKS_PER_SHOWING)) {
    shownCount_ = static_cast<int>(rows_.RowCount());
    ticksSinceShown_ = 0;
    list.RowsChanged();
  }
  // The timer is killed once neither task remains, and the status is still refreshed on this last
  // tick.
  if (!Busy()) KillTimer(RECORD_TIMER);
  ShowStatus();
}

void RecordWindow::TellVerdict() {
  checkVerdict_ = ChainVerdictText(*check_);
  const auto& breaks = check_->Breaks();
  // At most three breaks are named. With five breaks, three are named and "2 more breaks" follows.
  for (std::size_t i = 0; i < breaks.size() && i < BREAKS_NAMED; ++i) checkVerdict_ += "; " + ChainBreakText(breaks[i]);
  if (breaks.size() > BREAKS_NAMED) {
    checkVerdict_ += "; " + Count(breaks.size() - BREAKS_NAMED, "more break", "more breaks") +
                     " (morvane-cli history --check names every one)";
  }
  for (const std::string& finding : check_->Findings()) checkVerdict_ += "; " + TerminalText(finding);
  // A check that stopped reading replaces everything gathered so far with the read failure, and it
  // still gets the closing period.
  if (check_->Failed()) checkVerdict_ = CannotRead(path_, "it stopped being readable during the check");
  checkVerdict_ += ".";
}

void RecordWindow::ShowStatus() {
  std::string text;
  // An open failure replaces the counts and path, but the chain's progress or verdict is still
  // appended below it.
  if (!openFailure_.empty()) {
    text = openFailure_;
  } else {
    text = Count(static_cast<std::uint64_t>(shownCount_), "line shown", "lines shown") + ", " +
           Count(rows_.TornLines(), "torn skipped", "torn skipped");
    if (rows_.Failed()) {
      text += "; reading stopped: " + CannotRead(path_, rows_.Failure());
    } else if (!rows_.Done()) {
      text += "; still reading...";
    }
    text += "\n" + TerminalText(path_);
  }
  if (check_ && !check_->Done()) {
    const std::uint64_t size = rows_.Size();
    // The percentage is measured against the size rows_ reports: 0 when that size is 0, and held
    // at 100 when the check has read past it.
    const std::uint64_t percent = size == 0 ? 0 : check_->BytesChecked() * 100 / size;
    text += "\nChecking the chain... " + std::to_string(percent > 100 ? 100 : percent) + "%";
  } else if (!checkVerdict_.empty()) {
    text += "\nChain: " + checkVerdict_;
  }
  status.SetText(text);
}

}  // namespace morvane
