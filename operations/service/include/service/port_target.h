// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The port an operation runs on: the name the user knows it by and the device
// behind it, with the messages for a port that cannot be used.

#include <cstdint>
#include <string>

#include "base/device_behind.h"

namespace morvane {

class SerialPort;

struct PortTarget {
  std::string label;        // "COM2" or the path as given
  std::string device;       // the device to open
  std::int64_t comNumber;   // 1 to 4, or 0 for a path (and COM5 and up on Windows)
};

// What tells one device from another: two names with one key are one port
// named twice ("COM2" and "\\.\COM2" on Windows, a by-id link and its device).
std::string SameDeviceKey(const std::string& device);
// The message when the port cannot be opened: the program's text for COM n.
std::string OpenErrorText(const PortTarget& target);
// Where a Com number leads: "MORVANE_COM3 names /dev/ttyUSB9", "COM1 is
// /dev/ttyS0"; "" for a path, and for a Com number with no device behind it.
std::string ComDeviceText(const PortTarget& target);
// That text with the device behind a Com number and the port's reason after
// it in the words of link/port_error.h: "open port3 error! (MORVANE_COM3 names
// /dev/ttyUSB9: no serial port (No such file or directory): connect the
// receiver's cable or adapter)".
std::string OpenFailureText(const PortTarget& target, const SerialPort& port);

}  // namespace morvane
