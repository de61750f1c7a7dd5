// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial ports present on this PC, in Com order, and whether each can be
// opened. Com n is the n-th listed port (on Windows simply COMn) unless
// $MORVANE_COM<n> names a device.
//
//   std::vector<PortInfo> ports = ListSerialPorts();      // Com 1 is ports[0]
//   std::string device = ComPortDevice(3);                 // "" when there is none
//   PortAccess access = ProbePort(device);                 // free, in use, ... (link/port_error.h)
//   std::string tip = DescribeComPort(3);                  // one line per fact
//
// Linux order: first the on-board UARTs the kernel found hardware behind, by
// number; then USB and ACM adapters in the order of their /dev/serial/by-path
// names (an adapter keeps its number while it stays in the same USB socket),
// then any adapter without such a name, by name. SystemRoots lets a test put a
// fake /sys, /dev (with its serial/by-path and serial/by-id folders) and /proc
// tree in place of the real ones; other systems ignore it. The probe never opens the device, so it leaves the modem lines
// of a port alone.
//
// Each system has one file: src/port_list_unix.cpp here, a Windows one beside
// it implementing ListSerialPorts, ProbePort and DefaultComDevice
// (src/port_list_platform.h); src/port_list.cpp is shared.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_error.h"

namespace morvane {

struct SystemRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string proc = "/proc";
};

struct PortInfo {
  std::string device;       // e.g. "/dev/ttyUSB0"
  std::string description;  // e.g. "FT232R USB UART"; never empty
  // A USB adapter's serial number and its udev name under /dev/serial/by-id
  // (full path), which follow the adapter from socket to socket; "" when the
  // adapter has none, and for every other port.
  std::string serialNumber{};
  std::string byId{};
};

std::vector<PortInfo> ListSerialPorts(const SystemRoots& roots = {});

// The variable that names Com `port`'s device: "MORVANE_COM3".
std::string ComOverrideVariable(std::int64_t port);
// The device $MORVANE_COM<port> names; "" when it is not set, or set empty
// (which names no device).
std::string ComOverride(std::int64_t port);

// $MORVANE_COM<port> when set and not empty, else on Linux the device of the
// port-th listed port ("" when there are fewer ports, or port < 1), and on
// Windows "COM<port>".
std::string ComPortDevice(std::int64_t port, const SystemRoots& roots = {});

// Whether this program could open `device` now. A holder that is this very
// process does not count: its own Open closes the port first; nor does the
// program at the other end of a pseudo-terminal, which holds its line open.
PortAccess ProbePort(const std::string& device, const SystemRoots& roots = {});

// Whether ProbePort's FREE means free: on Linux it finds the programs that
// hold a port; on Windows it only sees that the device is there, as opening
// a port to find out would also set its modem lines.
bool ProbeSeesHolders();

// The device a /dev/serial/by-id name stands for, given as the name alone
// ("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"): the link's full path when
// the link exists or the name has the form udev gives a USB adapter's link
// (the adapter may be unplugged now), else "". Always "" on Windows, which
// has no such names.
std::string SerialByIdPath(std::string_view name, const SystemRoots& roots = {});

// The serial number of the USB adapter behind `device` (a /dev/ttyUSB or
// /dev/ttyACM name, or a link to one), as ListSerialPorts gives it; "" when
// the device is no USB adapter or the adapter has none, and on Windows.
std::string UsbSerialNumber(const std::string& device, const SystemRoots& roots = {});

// What Com `port` opens and whether it can: "DEVICE - DESCRIPTION", then
// DescribeAccess on a line of its own when the port is not free; or only
// DescribeAccess's words for a missing device.
std::string DescribeComPort(std::int64_t port, const SystemRoots& roots = {});

}  // namespace morvane
