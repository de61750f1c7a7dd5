// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How every exchange with the receiver begins: the line opened for an
// exchange (link/receiver_line.h), then the command that starts it.

#include <cstdint>
#include <string>

#include "link/receiver_channel.h"

namespace morvane {

// The command frame that starts the exchange.
void SendStartCommand(ReceiverChannel& channel, std::uint8_t command);
// Opens `device` for an exchange and sends `command`: false when the port
// would not open; then nothing was sent.
bool OpenAndSendCommand(ReceiverChannel& channel, const std::string& device, std::uint8_t command);

}  // namespace morvane
