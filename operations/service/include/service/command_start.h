// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How every exchange with the receiver begins: the line opened for an
// exchange (link/receiver_line.h), then the command that starts it.

#include <cstdint>
#include <string>

namespace morvane {

class TransferLine;

enum class Start {
  Sent,        // the line is open and the command went out
  PortFailed,  // the port would not open: nothing was sent
  Stopped      // a stop was asked while the open waited for a quiet line: nothing was sent
};

Start OpenAndStart(TransferLine& line, const std::string& device, std::uint8_t command);

}  // namespace morvane
