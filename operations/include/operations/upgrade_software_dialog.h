// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a ROM image file into the receiver: loads the file, sends
// CMD_UPGRADE and then one 4096-byte block per accepted 12-byte reply, driven
// by a 50 ms timer.

#include <cstdint>
#include <memory>
#include <string>

#include "link/receiver_channel.h"
#include "operations/byte_link.h"
#include "operations/upgrade_exchange.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace morvane {

class OperationRecord;

class UpgradeSoftwareDialog : public Dialog {
 public:
  static constexpr int TIMER_UPGRADE = 1;
  static constexpr unsigned TICK_MS = 50;

  // portIndex is read when the upgrade starts: COM(portIndex + 1).
  UpgradeSoftwareDialog(std::string path, std::int32_t& portIndex);
  ~UpgradeSoftwareDialog() override;

  bool OnInitDialog() override;
  void OnOK() override;
  // Cancel, Esc or Close: ends at once and sends nothing. Cut short after
  // blocks were written, it then says that the receiver holds incomplete
  // software.
  void OnCancel() override;
  void OnTimer(int id) override;
  void DoDataExchange(DataExchange& exchange) override;
  // An Enter while Cancel has the focus must not abandon a running upgrade.
  bool EnterPressesFocusedButton() const override { return false; }

  std::uint32_t SentBlocks() const { return steps.SentBlocks(); }
  std::uint32_t ReplyWaitMs() const { return steps.ReplyWaitMs(); }

 private:
  bool LoadImage();
  bool StartUpgrade();
  void FinishUpgrade();
  void ShowBlocks(std::uint32_t n);
  // CMD_STOP has gone out: ends the dialog, then shows the message.
  void Fail(const std::string& message);
  // Kills the timer and ends the modal run; sends nothing.
  void EndDialog();

  ReceiverChannel channel;
  ChannelLink link{channel};
  UpgradeExchange steps{link};
  std::string romPath;
  std::int32_t& portIndex;
  Button cancelButton;
  StaticText warningText;
  ProgressBar progressBar;
  Edit blocksText;
  std::string imageSha256;  // of the image's blocks, for the service record
  std::unique_ptr<OperationRecord> record;  // this operation's lines in the service record
};

}  // namespace morvane
