// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service record in a window: its lines as a table, newest first,
// searched with the filters history takes, and the check of its chain. The
// record is indexed from its end in slices on the window's timer, so the
// first screen shows at once however long the record is.

#include <cstdint>
#include <memory>
#include <string>

#include "service/record_rows.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace morvane {

class RecordChainCheck;

inline constexpr int DIALOG_RECORD_WINDOW = 310;

inline constexpr int IDC_RECORD_PORT = 1501;
inline constexpr int IDC_RECORD_LABEL = 1502;
inline constexpr int IDC_RECORD_OPERATION = 1503;
inline constexpr int IDC_RECORD_VARIANT = 1504;
inline constexpr int IDC_RECORD_SHA256 = 1505;
inline constexpr int IDC_RECORD_FILE = 1506;
inline constexpr int IDC_RECORD_SINCE = 1507;
inline constexpr int IDC_RECORD_UNTIL = 1508;
inline constexpr int IDC_RECORD_FAILED = 1509;
inline constexpr int IDC_RECORD_SEARCH = 1510;
inline constexpr int IDC_RECORD_LIST = 1511;
inline constexpr int IDC_RECORD_STATUS = 1512;
inline constexpr int IDC_RECORD_CHECK = 1513;

// The window's timer: a tick reads or checks the record in slices for at
// most RECORD_TICK_WORK_MS of its period.
inline constexpr int RECORD_TIMER = 1;
inline constexpr unsigned RECORD_TICK_MS = 20;
inline constexpr unsigned RECORD_TICK_WORK_MS = 12;
// Bytes of the record read in one slice, and before the first screen is shown.
inline constexpr std::uint64_t RECORD_SLICE_BYTES = 256 << 10;
inline constexpr std::uint64_t RECORD_FIRST_SCREEN_BYTES = 256 << 10;
// Rows enough to fill the table before it is shown.
inline constexpr std::size_t RECORD_FIRST_SCREEN_ROWS = 64;

const DialogTemplate& RecordWindowTemplate();

class RecordWindow : public Dialog {
 public:
  // recordPath "": the record history reads when it is named none.
  RecordWindow(std::string recordPath, Dialog* owner);
  ~RecordWindow() override;

  bool OnInitDialog() override;
  void DoDataExchange(DataExchange& exchange) override;
  void OnCommand(int id) override;
  void OnTimer(int id) override;
  void OnOK() override {}  // Enter searches (the default button); it never closes the window

  // The record shown, and its rows (for tests).
  const std::string& RecordPath() const { return path_; }
  const RecordRows& Rows() const { return rows_; }
  // Whether the window still reads or checks the record on its timer.
  bool Busy() const;

  // Starts over with the filters as typed; false when one is refused (it is told).
  bool Search();
  void CheckChain();

  Edit portEdit, labelEdit, operationEdit, variantEdit, sha256Edit, fileEdit, sinceEdit, untilEdit;
  Button failedBox, searchButton, checkButton, closeButton;
  ListView list;
  StaticText status;

 private:
  class Source : public RowSource {
   public:
    explicit Source(const RecordRows& rows) : rows_(rows) {}
    int RowCount() const override;
    std::string CellText(int row, int column) const override;
   private:
    const RecordRows& rows_;
  };

  void ShowStatus();
  void TellVerdict();  // the check is done: its verdict for the status
  void Refuse(const std::string& text);

  std::string path_;
  std::string openFailure_;  // why the record cannot be read, as told
  bool tellOnTick_ = false;  // openFailure_ is still to be told in a message box
  RecordRows rows_;
  Source source_{rows_};
  int shownCount_ = 0;  // rows the view has taken
  int ticksSinceShown_ = 0;
  std::FILE* checkFile_ = nullptr;
  std::unique_ptr<RecordChainCheck> check_;
  std::string checkVerdict_;
};

}  // namespace morvane
