// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/upgrade_software_dialog.h"

#include <optional>
#include <string_view>
#include <utility>

#include "dialog_port.h"
#include "dialog_rom_messages.h"
#include "operations/exchange_texts.h"
#include "record/operation_record.h"
#include "base/sha256.h"
#include "resources/product.h"
#include "resources/dialog_templates.h"

namespace morvane {

namespace {

constexpr const char* TEXT_CLOSE = "Close";

}  // namespace

UpgradeSoftwareDialog::UpgradeSoftwareDialog(std::string path, std::int32_t& port)
    : Dialog(DIALOG_UPGRADE), romPath(std::move(path)), portIndex(port), record(std::make_unique<OperationRecord>("upgrade")) {}

UpgradeSoftwareDialog::~UpgradeSoftwareDialog() = default;

// Binds each control this dialog later sets, shows or repaints to its resource ID, after the base
// class has done its own exchange.
void UpgradeSoftwareDialog::DoDataExchange(DataExchange& exchange) {
  Dialog::DoDataExchange(exchange);
  exchange.Control(IDCANCEL, cancelButton);
  exchange.Control(IDC_REBOOT_WARNING, warningText);
  exchange.Control(IDC_PROGRESS, progressBar);
  exchange.Control(IDC_BLOCKS_TEXT, blocksText);
}

// The blocks text starts at zero of zero. Because of the short-circuit, StartUpgrade runs only
// after LoadImage succeeded, so a refused image never opens a port; either failure closes the
// dialog at once.
bool UpgradeSoftwareDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  blocksText.SetText(BlocksText(0, 0));
  progressBar.Repaint();
  blocksText.Repaint();
  if (!LoadImage() || !StartUpgrade()) {
    EndDialog();
    return false;
  }
  return true;
}

bool UpgradeSoftwareDialog::LoadImage() {
  DialogRomMessages messages(*this);
  std::optional<RomImage> loaded = LoadRomImage(romPath, messages);
  // OperationRecord::Ended writes nothing until the record is begun, so the record is begun here,
  // before either failure path below can end it.
  BeginRecord(*record, portIndex, romPath);
  if (!loaded) {
    // No "started" line has been written yet, so a load failure leaves only an ended line carrying
    // the loader's last message.
    record->Ended("failed", messages.last);
    return false;
  }
  // Any non-empty text refuses the image. The refusal is recorded with the image's variant and
  // block count, then shown.
  if (const std::string_view refused = UpgradeImageFailure(*loaded); !refused.empty()) {
    const std::string text(refused);
    record->Ended("failed", text, loaded->variant, {}, 0, loaded->blockCount);
    MessageBox(text);
    return false;
  }
  const std::span<const std::uint8_t> bytes(loaded->bytes);
  // The hash leaves out the first ROM_SIGNATURE_LENGTH bytes; the min keeps subspan in range for
  // an image shorter than that, which hashes an empty span.
  imageSha256 = Sha256Hex(bytes.subspan(std::min(bytes.size(), ROM_SIGNATURE_LENGTH)));
  // The loader has closed the file by now, before any port is opened.
  steps.SetImage(std::move(*loaded));
  return true;
}

bool UpgradeSoftwareDialog::StartUpgrade() {
  // From here on, a record destroyed without an ending line writes "interrupted" from its
  // destructor.
  record->Started();
  try {
    if (!OpenPortAndSend(*this, channel, portIndex, CMD_UPGRADE, *record)) return false;
    // The first reply, like every later one, is taken by the timer.
    return SetTimer(TIMER_UPGRADE, TICK_MS);
  } catch (...) {
    record->Ended("failed", "the upgrade stopped on an unexpected error");
    return false;
  }
}

void UpgradeSoftwareDialog::OnTimer(int id) {
  if (id != TIMER_UPGRADE) return;
  // Each tick advances the upgrade by TICK_MS, and the event it returns picks the screen update.
  // Waiting and Ended change nothing.
  switch (steps.Step(TICK_MS)) {
    case UpgradeEvent::BlockSent:
      ShowBlocks(steps.ShownBlocks());
      break;
    case UpgradeEvent::Complete:
      FinishUpgrade();
      break;
    case UpgradeEvent::Failed:
      Fail(steps.FailureText());
      break;
    case UpgradeEvent::Waiting:
    case UpgradeEvent::Ended:
      break;
  }
}

void UpgradeSoftwareDialog::FinishUpgrade() {
  // CMD_STOP has gone out. The counter shows what was really sent, which is
  // blockCount unless the image held fewer blocks.
  KillTimer(TIMER_UPGRADE);
  ShowBlocks(steps.ShownBlocks());
  record->Ended("ok", BlocksText(steps.ShownBlocks(), steps.BlockCount()) + " sent. " + REBOOT_WARNING_TEXT,
                steps.FileVariant(), imageSha256, steps.ShownBlocks(), steps.BlockCount());
  // With the record now ended, pressing the renamed button reaches OnCancel, which finds nothing
  // cut short and just closes.
  cancelButton.SetText(TEXT_CLOSE);
  cancelButton.Repaint();
  warningText.Show(true);
  warningText.Repaint();
  InvalidateWindow();
}

void UpgradeSoftwareDialog::ShowBlocks(std::uint32_t n) {
  const std::uint32_t blockCount = steps.BlockCount();
  // This is a percentage of the block count, guarded against a zero count. For example, 37 of 148
  // blocks gives 3700 / 148 = 25.
  progressBar.SetPos(blockCount == 0 ? 0 : static_cast<int>(n * 100u / blockCount));
  blocksText.SetText(BlocksText(n, blockCount));
  progressBar.Repaint();
  blocksText.Repaint();
}

void UpgradeSoftwareDialog::Fail(const std::string& message) {
  // Closing first stops the timer, so no tick runs while the message box is open.
  EndDialog();
  record->Ended("failed", message, steps.FileVariant(), {}, steps.ShownBlocks(), steps.BlockCount());
  MessageBox(message);
}

// Left empty, so the OK action never closes the dialog; every way out goes through OnCancel or
// EndDialog.
void UpgradeSoftwareDialog::OnOK() {}

void UpgradeSoftwareDialog::OnCancel() {
  // Still waiting for a reply with blocks written: the receiver's software
  // is cut short. Done, failed or not yet started, there is nothing to add.
  const bool cutShort =
      steps.Phase() == UpgradePhase::Waiting && steps.SentBlocks() > 0 && !record->IsEnded();
  EndDialog();
  // When nothing is cut short but the record was started and not ended, its destructor still
  // writes "interrupted" with "cancelled".
  if (!cutShort) return;
  const std::string text = IncompleteSoftwareText(steps.ShownBlocks(), steps.BlockCount());
  record->Ended("interrupted", text, steps.FileVariant(), {}, steps.ShownBlocks(), steps.BlockCount());
  MessageBox(text);
}

void UpgradeSoftwareDialog::EndDialog() {
  // The timer is killed before the base class closes the window, so no tick arrives after the
  // dialog has ended.
  KillTimer(TIMER_UPGRADE);
  Dialog::OnCancel();
}

}  // namespace morvane
