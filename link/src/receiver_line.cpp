// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/receiver_line.h"

#include "link/serial_port.h"

namespace morvane {

bool OpenReceiverLine(SerialPort& port, const std::string& device, LineUse use) {
  if (!port.OpenDevice(device, LINE_BAUD)) return false;
  // The keypad never asks for binary mode: the open has set the raw line already.
  if (use == LineUse::Exchange) port.SetBinaryMode(1);
  return true;
}

std::int64_t PortNumber(std::int32_t portIndex) { return std::int64_t{portIndex} + 1; }

std::string OpenPortErrorText(std::int64_t port) { return "open port" + std::to_string(port) + " error!"; }

}  // namespace morvane
