// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial port that speaks the receiver's 12-byte command frames.

#include <cstdint>

#include "link/command_frame.h"
#include "link/serial_port.h"

namespace morvane {

class ReceiverChannel : public SerialPort {
 public:
  ReceiverChannel() = default;
  ~ReceiverChannel() override;

  // Argument order is not byte order: `code` goes to byte 9, `kind` to byte 8.
  std::uint32_t SendCommand(std::uint8_t code, std::uint8_t kind, std::uint8_t param1,
                            std::uint8_t param2);

  // How long the connection check waits for the acknowledgement: every
  // message and page that gives the check's time takes it from here.
  static constexpr std::uint32_t ACKNOWLEDGE_WAIT_MS = 2000;
};

}  // namespace morvane
