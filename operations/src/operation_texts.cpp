// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation_texts.h"

#include "link/receiver_channel.h"
#include "operations/command_start.h"
#include "record/operation_record.h"
#include "resources/product.h"
#include "ui/dialog.h"

namespace morvane {

// Stored before the box shows; each message replaces the previous one.
void DialogRomMessages::ShowMessage(const std::string& text) {
  last = text;
  dialog.MessageBox(text, PRODUCT_TITLE);
}

// Takes no record: on failure it only shows the open error, and ending a record is left to the
// caller.
bool OpenPortAndSend(Dialog& owner, ReceiverChannel& channel, std::int32_t portIndex,
                     std::uint8_t command) {
  const std::int64_t port = PortNumber(portIndex);
  if (OpenAndSendCommand(channel, SerialPort::DeviceName(port), command)) return true;
  owner.MessageBox(OpenPortErrorText(port));
  return false;
}

// Records the COM name and device name only, with no USB serial number.
void BeginRecord(OperationRecord& record, std::int32_t portIndex, std::string file) {
  const std::int64_t port = PortNumber(portIndex);
  record.Begin("COM" + std::to_string(port), SerialPort::DeviceName(port), std::move(file));
}

}  // namespace morvane
