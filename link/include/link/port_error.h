// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a serial port can be opened, and if not why, as a value: the kind
// of fault, who holds the port when that is the fault, and the system's own
// code and text. The port list's probe and a failed Open both give one; the
// words for it are made in one table (src/port_error.cpp), which the panel's
// tooltips, morvane-cli's port list and its messages all use.
//
//   PortAccess why = port.OpenError();
//   std::string text = DescribeAccess(why);   // "no permission (Permission denied): add your user ..."
//   const char* word = PortStateWord(why.state);  // "no permission", as JSON has it

#include <cstdint>
#include <string>

namespace morvane {

// NOT_SERIAL: a device that is no terminal line at all (/dev/null, a disk).
// REFUSED: a serial device that would not take the line settings.
// CONSOLE: a console of the system (console=ttyS0): the kernel writes its
// messages there, so it is never opened for the receiver.
// OTHER: any failure the system reports that is none of the above.
enum class PortState { FREE, NO_DEVICE, NO_PERMISSION, IN_USE, NOT_SERIAL, REFUSED, CONSOLE, OTHER };

// For NO_PERMISSION on Linux: who the device belongs to, and where the user
// stands with its group. UNKNOWN where nothing could be looked up (then the
// usual advice, the dialout group, is given).
enum class GroupMembership {
  UNKNOWN,
  NOT_MEMBER,   // not in the device's group
  SINCE_LOGIN,  // in the group database, not yet in this login session
  MEMBER,       // in the group in this session too
};
struct DeviceOwnership {
  std::string owner{};  // user name, or the number when it has none
  std::string group{};
  std::uint32_t mode = 0;  // permission bits (0660)
  GroupMembership membership = GroupMembership::UNKNOWN;
};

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
  // The failing call's code (errno; GetLastError() on Windows) and the
  // system's text for it in UTF-8; 0 and "" when no system call failed.
  std::int64_t systemCode = 0;
  std::string systemText{};
  // For NO_PERMISSION: the device's owner, group and mode (Linux).
  DeviceOwnership device{};
};

// Fills access.device for a NO_PERMISSION on `device` (Linux; elsewhere
// nothing): its owner, group and mode, and whether this user is in its group.
void AddDeviceOwnership(PortAccess& access, const std::string& device);

// The state in a word or two, one per state, as the JSON "access" field has it:
// "free", "no device", "no permission", "in use", "not a serial port", "refused",
// "console", "error".
const char* PortStateWord(PortState state);

// What happened, the system's reason in parentheses when a call gave one, and
// what to do next: "no serial port (No such file or directory): connect the
// receiver's cable or adapter"; "" for FREE. The caller names the port. For
// NO_PERMISSION the advice follows the device's group: join it where its
// group may read and write it, log in again where the user joined it since
// logging in, otherwise its owner, group and mode, for the administrator.
std::string DescribeAccess(const PortAccess& access);

}  // namespace morvane
