// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/read_software_dialog.h"

#include "catalogue/rom_image.h"
#include "dialog_port.h"
#include "dialog_rom_messages.h"
#include "operations/exchange_texts.h"
#include "record/operation_record.h"
#include "base/sha256.h"
#include "resources/dialog_templates.h"
#include "ui/prompts.h"

namespace morvane {

namespace {

constexpr const char* SAVE_TITLE = "save as rom(*.bin) file";

}  // namespace

ReadSoftwareDialog::ReadSoftwareDialog(std::int32_t& index, unsigned timerPeriodMs)
    : Dialog(DIALOG_READ), portIndex(index), timerPeriod(timerPeriodMs), record(std::make_unique<OperationRecord>("read")) {}

ReadSoftwareDialog::~ReadSoftwareDialog() = default;

void ReadSoftwareDialog::DoDataExchange(DataExchange& exchange) {
  exchange.Control(IDC_PROGRESS, progressBar);
  exchange.Control(IDC_BLOCKS_TEXT, blocksText);
}

bool ReadSoftwareDialog::OnInitDialog() {
  Dialog::OnInitDialog();

  // Asked before the read dialog shows; no default extension is added.
  FileRequest request;
  request.kind = FileDialogKind::Save;
  request.title = SAVE_TITLE;
  request.filter = ROM_FILE_FILTER;
  request.initialName = ROM_DEFAULT_NAME;
  request.confirmOverwrite = true;
  request.hideReadOnly = true;
  FileDialog saveAs(request);
  // Cancelling the Save-As dialog cancels the read dialog before any port is opened.
  if (saveAs.DoModal() != IDOK) {
    OnCancel();
    return false;
  }
  savePath = saveAs.GetPathName();
  {
    // The Save-As dialog has asked before replacing an existing file.
    DialogRomMessages messages(*this);
    // If the file cannot be opened, its messages have been shown through DialogRomMessages and the
    // read never starts.
    if (!destination.Open(savePath, RomImageFile::Replace::Allowed, messages)) {
      OnCancel();
      return false;
    }
  }

  // Shows zero of zero until the receiver's variant gives a block count.
  blocksText.SetText(BlocksText(0, 0));
  progressBar.Repaint();
  blocksText.Repaint();

  if (!StartRead()) {
    OnCancel();
    return false;
  }
  return true;
}

bool ReadSoftwareDialog::StartRead() {
  // The record names the chosen save path as its file.
  BeginRecord(*record, portIndex, savePath);
  record->Started();
  try {
    if (!OpenPortAndSend(*this, channel, portIndex, CMD_READ, *record)) return false;
    // The identification phase runs on TIMER_IDENT; OnTimer switches to TIMER_BLOCKS once the
    // receiver is identified.
    SetTimer(TIMER_IDENT, timerPeriod);
    return true;
  } catch (...) {
    record->Ended("failed", "the read stopped on an unexpected error");
    return false;
  }
}

void ReadSoftwareDialog::OnOK() {}

void ReadSoftwareDialog::OnCancel() {
  KillTimer(TIMER_IDENT);
  KillTimer(TIMER_BLOCKS);
  // A read that ends before its file is saved leaves nothing in the folder,
  // even while the dialog object lives on.
  destination.Discard();
  Dialog::OnCancel();
}

void ReadSoftwareDialog::OnTimer(int id) {
  // A tick for a phase that is not running (any more) does nothing.
  if (!IsTimerRunning(id)) return;
  // Ticks from any timer other than the two phase timers are ignored.
  if (id != TIMER_IDENT && id != TIMER_BLOCKS) return;
  // Each tick advances the read by TICK_MS and acts on the event it reports.
  switch (steps.Step(TICK_MS)) {
    case ReadEvent::Identified:
      KillTimer(TIMER_IDENT);
      // The phases never share a tick: the identify timer stops before the block timer starts.
      SetTimer(TIMER_BLOCKS, timerPeriod);
      break;
    case ReadEvent::BlockTaken:
      ShowBlocks(steps.ReceivedBlocks());
      break;
    case ReadEvent::Complete:
      FinishRead();
      break;
    case ReadEvent::Failed:
      Fail(steps.FailureText());
      break;
    case ReadEvent::Waiting:
    case ReadEvent::Ended:
      break;
  }
}

void ReadSoftwareDialog::FinishRead() {
  // Stopped first, so no tick can run the failure sequence over a write-error message.
  KillTimer(TIMER_BLOCKS);
  ShowBlocks(steps.ReceivedBlocks());
  DialogRomMessages messages(*this);
  const bool written = destination.Save(steps.Variant(), steps.Image(), messages);
  const std::uint32_t blocks = steps.ReceivedBlocks();
  // On success the record gets the blocks text and the image hash; on failure it gets the last
  // message Save showed and no hash.
  record->Ended(written ? "ok" : "failed", written ? BlocksText(blocks, steps.BlockCount()) + " read" : messages.last,
                steps.Variant(), written ? Sha256Hex(steps.Image()) : std::string(), blocks, steps.BlockCount());
  // Both outcomes close through OnCancel, which stops the timers and calls Discard.
  OnCancel();
}

void ReadSoftwareDialog::ShowBlocks(std::uint32_t count) {
  const std::uint32_t blockCount = steps.BlockCount();
  // Integer percent, guarded against a zero count before identification: 128 of 256 gives 50.
  const std::uint32_t percent = blockCount == 0 ? 0 : count * 100U / blockCount;
  progressBar.SetPos(static_cast<int>(percent));
  blocksText.SetText(BlocksText(count, blockCount));
  progressBar.Repaint();
  blocksText.Repaint();
}

void ReadSoftwareDialog::Fail(const std::string& message) {
  // Stops the timers and closes first, so no tick can arrive while the modal message box is up;
  // the record is ended before the box shows.
  OnCancel();
  record->Ended("failed", message, steps.Variant(), {}, steps.ReceivedBlocks(), steps.BlockCount());
  MessageBox(message);
}

}  // namespace morvane
