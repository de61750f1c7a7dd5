// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How every exchange with the receiver begins: the line opened at its speed,
// binary mode on, then the command that starts the exchange.

#include <cstdint>
#include <string>

#include "link/receiver_channel.h"
#include "operations/exchange_texts.h"

namespace morvane {

// Opens `device` at LINE_BAUD and switches binary mode on. False when the
// port would not open. The open waits up to a second for a quiet line, so a
// caller that can be stopped looks at its stop request after this and before
// the command goes out.
bool OpenForExchange(ReceiverChannel& channel, const std::string& device);
// The command frame that starts the exchange.
void SendStartCommand(ReceiverChannel& channel, std::uint8_t command);
// Both in one: false when the port would not open; then nothing was sent.
bool OpenAndSendCommand(ReceiverChannel& channel, const std::string& device, std::uint8_t command);

}  // namespace morvane
