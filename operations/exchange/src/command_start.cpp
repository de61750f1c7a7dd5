// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/command_start.h"

#include "link/receiver_line.h"

namespace morvane {

// The frame's kind is always FRAME_KIND_COMMAND and both parameters are zero; only the code
// varies.
void SendStartCommand(ReceiverChannel& channel, std::uint8_t command) {
  channel.SendCommand(command, FRAME_KIND_COMMAND, 0, 0);
}

bool OpenAndSendCommand(ReceiverChannel& channel, const std::string& device, std::uint8_t command) {
  // A failed open returns before anything is written to the channel.
  if (!OpenReceiverLine(channel, device, LineUse::Exchange)) return false;
  SendStartCommand(channel, command);
  return true;
}

}  // namespace morvane
