// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PORT of the command line: COM1 to COM4, found as the program finds them,
// or a device path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

class SerialPort;
enum class PortState;

struct PortTarget {
  std::string label;        // "COM2" or the path as given
  std::string device;       // the device to open
  std::int64_t comNumber;   // 1 to 4, or 0 for a path
};

// The word for whether a port can be opened, one for each state, in text and
// JSON alike: "free", "no device", "no permission", "in use", "not a serial port".
const char* PortAccessWord(PortState state);

// Nothing when the text is neither COM1..COM4 (any case) nor a path (it holds a '/').
std::optional<PortTarget> ResolvePort(std::string_view text);
// The message when the port cannot be opened: the program's text for COM n.
std::string OpenErrorText(const PortTarget& target);
// That text with the system's reason after it: "open port3 error! (No such file or directory)";
// for a COM n with no device behind it, "no device" and where to look.
std::string OpenFailureText(const PortTarget& target, const SerialPort& port);

}  // namespace morvane
