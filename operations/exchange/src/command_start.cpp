// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/command_start.h"

namespace morvane {

bool OpenAndSendCommand(ReceiverChannel& channel, const std::string& device, std::uint8_t command) {
  if (!channel.OpenDevice(device, LINE_BAUD)) return false;
  channel.SetBinaryMode(1);
  channel.SendCommand(command, FRAME_KIND_COMMAND, 0, 0);
  return true;
}

}  // namespace morvane
