// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/command_start.h"

namespace morvane {

bool OpenForExchange(ReceiverChannel& channel, const std::string& device) {
  if (!channel.OpenDevice(device, LINE_BAUD)) return false;
  channel.SetBinaryMode(1);
  return true;
}

void SendStartCommand(ReceiverChannel& channel, std::uint8_t command) {
  channel.SendCommand(command, FRAME_KIND_COMMAND, 0, 0);
}

bool OpenAndSendCommand(ReceiverChannel& channel, const std::string& device, std::uint8_t command) {
  if (!OpenForExchange(channel, device)) return false;
  SendStartCommand(channel, command);
  return true;
}

}  // namespace morvane
