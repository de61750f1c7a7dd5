// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/command_start.h"

#include "link/command_frame.h"
#include "service/stop_request.h"
#include "service/transfer_line.h"

namespace morvane {

// The command frame goes out with both parameters zero. A stop requested while the line opened
// means nothing is sent.
Start OpenAndStart(TransferLine& line, const std::string& device, std::uint8_t command) {
  if (!line.OpenForExchange(device)) return Start::PortFailed;
  if (StopRequested()) return Start::Stopped;
  line.SendCommand(command, FRAME_KIND_COMMAND, 0, 0);
  return Start::Sent;
}

}  // namespace morvane
