// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/connect_dialog.h"

#include <chrono>
#include <thread>

#include "dialog_port.h"
#include "operations/exchange_texts.h"
#include "record/operation_record.h"
#include "resources/dialog_templates.h"
#include "service/connection_check.h"
#include "service/transfer_line.h"
#include "ui/wait_cursor.h"

namespace morvane {

// Each dialog owns its own service record, tagged "connect".
ConnectDialog::ConnectDialog(std::int32_t& index, unsigned timerPeriodMs)
    : Dialog(DIALOG_CONNECT), portIndex(index), timerPeriod(timerPeriodMs), record(std::make_unique<OperationRecord>("connect")) {}

ConnectDialog::~ConnectDialog() = default;

void ConnectDialog::DoDataExchange(DataExchange& exchange) { exchange.Control(IDC_PROGRESS, progressBar); }

bool ConnectDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  progressBar.SetPos(START_POS);
  // The check runs on the first timer tick rather than here, so the dialog can show before the
  // blocking check starts.
  SetTimer(TIMER_CHECK, timerPeriod);
  return true;
}

// Does nothing, so the OK action cannot close the dialog; it closes only through the base calls in
// OnTimer.
void ConnectDialog::OnOK() {}

void ConnectDialog::OnTimer(int id) {
  WaitCursor cursor;
  Dialog::OnTimer(id);
  // Killed first, so the check runs once even though it blocks for seconds.
  KillTimer(TIMER_CHECK);
  // The outcome becomes DoModal's result: OK after an answer, cancel otherwise.
  if (CheckConnection()) {
    Dialog::OnOK();
  } else {
    Dialog::OnCancel();
  }
  cursor.Restore();
}

bool ConnectDialog::CheckConnection() {
  BeginRecord(*record, portIndex);
  try {
    // When the port cannot be opened, OpenPortAndSend has already shown the error and ended the
    // record.
    if (!OpenPortAndSend(*this, channel, portIndex, CMD_CONNECT, *record)) return false;
    ChannelLine line(channel);
    if (AwaitAcknowledge(line, CONNECT_ANSWER) == CheckAnswer::Answered) {
      record->Ended("ok", MSG_CONNECT_OK);
      progressBar.SetPos(DONE_POS);
      progressBar.Repaint();
      // Holds the full bar on screen for a moment before the dialog closes.
      std::this_thread::sleep_for(std::chrono::milliseconds(DONE_PAUSE_MS));
      return true;
    }
    record->Ended("failed", MSG_NO_ANSWER);
    MessageBox(MSG_NO_ANSWER);  // CMD_STOP has gone out already
    return false;
  } catch (...) {
    record->Ended("failed", "the connection check stopped on an unexpected error");
    return false;
  }
}

}  // namespace morvane
