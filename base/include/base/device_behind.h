// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One device, one name: a port named through a link (a USB adapter's
// /dev/serial/by-id name, an emulator's --link) and by its device is one port.

#include <string>

namespace morvane {

// The device `device` leads to now, every link in it followed
// ("/dev/serial/by-id/usb-...-port0" -> "/dev/ttyUSB0"); the name as given
// when it leads nowhere now (an adapter unplugged), and always on Windows,
// whose port names are no paths.
std::string DeviceBehind(const std::string& device);

}  // namespace morvane
