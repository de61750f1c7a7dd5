// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/receiver_channel.h"

namespace morvane {

// Destruction closes the channel, so an owner need not call Close itself.
ReceiverChannel::~ReceiverChannel() { Close(); }

std::uint32_t ReceiverChannel::SendCommand(std::uint8_t code, std::uint8_t kind,
                                           std::uint8_t param1, std::uint8_t param2) {
  // Builds one frame from the four arguments and hands all of its bytes to Write in a single call.
  const FrameBytes frame = MakeFrame(code, kind, param1, param2).Bytes();
  return Write(frame.data(), static_cast<std::uint32_t>(frame.size()));
}

}  // namespace morvane
