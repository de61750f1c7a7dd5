// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_port.h"

#include "link/port_list.h"
#include "link/receiver_channel.h"
#include "link/receiver_line.h"
#include "record/operation_record.h"
#include "service/command_start.h"
#include "service/transfer_line.h"
#include "ui/dialog.h"

namespace morvane {

void BeginRecord(OperationRecord& record, std::int32_t portIndex, std::string file) {
  // PortNumber turns the zero-based index into the COM number used in the names below.
  const std::int64_t port = PortNumber(portIndex);
  const std::string device = SerialPort::DeviceName(port);
  // The record gets the COM name, the device name and that device's USB serial number.
  record.Begin("COM" + std::to_string(port), device, UsbSerialNumber(device), std::move(file));
}

bool OpenPortAndSend(Dialog& owner, ReceiverChannel& channel, std::int32_t portIndex, std::uint8_t command,
                     OperationRecord& record) {
  const std::int64_t port = PortNumber(portIndex);
  ChannelLine line(channel);
  // Only Start::Sent counts as success; any other outcome shows the open error in a box and ends
  // the record as failed with the same text.
  if (OpenAndStart(line, SerialPort::DeviceName(port), command) == Start::Sent) return true;
  owner.MessageBox(OpenPortErrorText(port));
  record.Ended("failed", OpenPortErrorText(port));
  return false;
}

}  // namespace morvane
