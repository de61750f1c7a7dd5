// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How every exchange with the receiver begins: the line opened at its speed,
// binary mode on, then the command that starts the exchange.

#include <cstdint>
#include <string>

#include "link/receiver_channel.h"
#include "operations/exchange_texts.h"

namespace morvane {

// Opens `device` at LINE_BAUD, switches binary mode on and sends `command`.
// False when the port would not open; then nothing was sent.
bool OpenAndSendCommand(ReceiverChannel& channel, const std::string& device, std::uint8_t command);

}  // namespace morvane
