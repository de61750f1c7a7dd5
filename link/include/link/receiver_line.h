// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The line to the receiver: its speed, the one way the dialogs, the keypad
// and morvane-cli open a port for it, and the message for a port that would
// not open.
//
//   const std::int64_t port = PortNumber(portIndex);
//   if (!OpenReceiverLine(channel, SerialPort::DeviceName(port), LineUse::Exchange))
//     ShowMessage(OpenPortErrorText(port));

#include <cstdint>
#include <string>

namespace morvane {

class SerialPort;

// The receiver's line runs at this speed, whatever is sent on it.
inline constexpr std::uint32_t LINE_BAUD = 115200;

enum class LineUse {
  Exchange,  // commands, replies and software: binary mode is switched on too
  Keys,      // key frames only: the line stays as the open set it
};

// Opens `device` at LINE_BAUD for `use`; false when the port would not open
// (LastError() says why). The open waits up to a second for a quiet line, so
// a caller that can be stopped looks at its stop request after this and
// before anything goes out.
bool OpenReceiverLine(SerialPort& port, const std::string& device, LineUse use);

// COM n for a saved port index: n = index + 1, in a type wide enough for any index.
std::int64_t PortNumber(std::int32_t portIndex);
// "open port%d error!" with n in place of %d.
std::string OpenPortErrorText(std::int64_t port);

}  // namespace morvane
