// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts and small helpers shared by the operation dialogs.

#include <cstdint>
#include <string>

#include "catalogue/rom_image.h"
#include "operations/exchange_texts.h"

namespace morvane {

class Dialog;
class OperationRecord;
class ReceiverChannel;

inline constexpr const char* TEXT_CLOSE = "Close";

// Opens COM(portIndex + 1) at the line speed, switches binary mode on and
// sends `command`. When the port cannot be opened, shows "open port%d error!"
// owned by `owner` and returns false.
bool OpenPortAndSend(Dialog& owner, ReceiverChannel& channel, std::int32_t portIndex,
                     std::uint8_t command);

// Names the port of COM(portIndex + 1) and the file in the operation's service record line.
void BeginRecord(OperationRecord& record, std::int32_t portIndex, std::string file = {});

// Shows each catalogue message in a message box owned by the dialog.
class DialogRomMessages : public RomMessages {
 public:
  explicit DialogRomMessages(Dialog& owner) : dialog(owner) {}
  void ShowMessage(const std::string& text) override;
  std::string last;  // the last message shown, for the service record

 private:
  Dialog& dialog;
};

}  // namespace morvane
