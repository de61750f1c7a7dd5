// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial ports present on this PC, in Com order, and whether each can be
// opened. Com n is the n-th listed port (on Windows simply COMn) unless
// $MORVANE_COM<n> names a device.
//
//   std::vector<PortInfo> ports = ListSerialPorts();      // Com 1 is ports[0]
//   std::string device = ComPortDevice(3);                 // "" when there is none
//   PortAccess access = ProbePort(device);                 // free, in use, ...
//   std::string tip = DescribeComPort(3);                  // one line per fact
//
// Linux order: first the on-board UARTs the kernel found hardware behind, by
// number; then USB and ACM adapters in the order of their /dev/serial/by-path
// names (an adapter keeps its number while it stays in the same USB socket),
// then any adapter without such a name, by name. SystemRoots lets a test put a
// fake /sys, /dev and /proc tree in place of the real ones; other systems
// ignore it. The probe never opens the device, so it leaves the modem lines
// of a port alone.
//
// Each system has one file: src/port_list_unix.cpp here, a Windows one beside
// it implementing ListSerialPorts, ProbePort and DefaultComDevice
// (src/port_list_platform.h); src/port_list.cpp is shared.

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

struct SystemRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string proc = "/proc";
};

struct PortInfo {
  std::string device;       // e.g. "/dev/ttyUSB0"
  std::string description;  // e.g. "FT232R USB UART"; never empty
};

// NOT_SERIAL: a device that is no terminal line at all (/dev/null, a disk).
enum class PortState { FREE, NO_DEVICE, NO_PERMISSION, IN_USE, NOT_SERIAL };

struct PortAccess {
  PortState state = PortState::NO_DEVICE;
  // For IN_USE: the holder's name and pid when it could be found, else "" and 0.
  std::string holderName;
  std::int64_t holderPid = 0;
  // For IN_USE with no holder: the exclusive flag of a pseudo-terminal, left
  // by a program that ended without clearing it (it stays as long as the
  // other end is open), and the program at that other end when it was found.
  bool lockedByEndedProgram = false;
  std::string otherEndName{};
  std::int64_t otherEndPid = 0;
};

inline constexpr const char* PORT_NO_DEVICE_TEXT = "no serial port";
inline constexpr const char* PORT_NOT_SERIAL_TEXT = "not a serial port";
inline constexpr const char* PORT_NO_PERMISSION_TEXT =
    "no permission: add your user to the dialout group";

std::vector<PortInfo> ListSerialPorts(const SystemRoots& roots = {});

// $MORVANE_COM<port> when set and not empty, else on Linux the device of the
// port-th listed port ("" when there are fewer ports, or port < 1), and on
// Windows "COM<port>".
std::string ComPortDevice(std::int64_t port, const SystemRoots& roots = {});

// Whether this program could open `device` now. A holder that is this very
// process does not count: its own Open closes the port first; nor does the
// program at the other end of a pseudo-terminal, which holds its line open.
PortAccess ProbePort(const std::string& device, const SystemRoots& roots = {});

// "no serial port", "in use by NAME (pid N)", "locked by a program that
// ended; ..." and the permission text as they stand; "" for FREE. Open's
// "busy: ..." says the same.
std::string DescribeAccess(const PortAccess& access);

// What Com `port` opens and whether it can: "DEVICE - DESCRIPTION", then the
// access text on a line of its own when the port is not free; or just
// "no serial port".
std::string DescribeComPort(std::int64_t port, const SystemRoots& roots = {});

}  // namespace morvane
