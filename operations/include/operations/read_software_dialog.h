// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads the receiver's whole flash software into a ROM image file: asks for
// the destination, sends CMD_READ, learns the variant from the 12-byte reply,
// then takes one 4096-byte block per 50 ms tick and acknowledges each. The
// state of a read is which timer runs: TIMER_IDENT while it waits for the
// reply, TIMER_BLOCKS while blocks come, none before and after.

#include <cstdint>
#include <memory>
#include <string>

#include "catalogue/rom_image.h"
#include "link/receiver_channel.h"
#include "operations/byte_link.h"
#include "operations/read_exchange.h"
#include "ui/controls.h"
#include "ui/dialog.h"

namespace morvane {

class OperationRecord;

class ReadSoftwareDialog : public Dialog {
 public:
  static constexpr int IDC_PROGRESS = morvane::IDC_PROGRESS;
  static constexpr int IDC_BLOCKS_TEXT = morvane::IDC_BLOCKS_TEXT;
  static constexpr int TIMER_IDENT = 1;
  static constexpr int TIMER_BLOCKS = 2;
  static constexpr unsigned TICK_MS = 50;

  // portIndex is read when the read starts: COM(portIndex + 1). timerPeriodMs
  // is the real timers' period; each tick counts TICK_MS whatever it is, so
  // tests that drive OnTimer themselves pass a long one.
  explicit ReadSoftwareDialog(std::int32_t& portIndex, unsigned timerPeriodMs = TICK_MS);
  ~ReadSoftwareDialog() override;

  bool OnInitDialog() override;
  void OnOK() override;  // nothing: Enter does not end a read
  // Nor does Enter on the focused Cancel button: a stray key must not abandon a read.
  bool EnterPressesFocusedButton() const override { return false; }
  void OnCancel() override;  // stops both timers and ends; sends nothing
  void OnTimer(int id) override;
  void DoDataExchange(DataExchange& exchange) override;

  std::uint32_t ReceivedBlocks() const { return steps.ReceivedBlocks(); }
  std::uint32_t BlockCount() const { return steps.BlockCount(); }
  std::uint32_t IdentWaitMs() const { return steps.IdentWaitMs(); }
  std::uint32_t BlockWaitMs() const { return steps.BlockWaitMs(); }

 private:
  bool StartRead();
  void FinishRead();
  void ShowBlocks(std::uint32_t count);
  // CMD_STOP has gone out: stops the timers and ends the dialog, then shows the message.
  void Fail(const std::string& message);

  ReceiverChannel channel;
  ChannelLink link{channel};
  ReadExchange steps{link};
  std::string savePath;
  // Opened before anything is sent, so a destination that cannot take the
  // image fails before the receiver is asked.
  RomImageFile destination;
  ProgressBar progressBar;
  Edit blocksText;
  std::int32_t& portIndex;
  unsigned timerPeriod;
  std::unique_ptr<OperationRecord> record;  // this operation's lines in the service record
};

}  // namespace morvane
