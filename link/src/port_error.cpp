// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of words for a port that cannot be opened.

#include "link/port_error.h"

namespace morvane {

namespace {

// One row per state: DescribeAccess joins a row's what and next as "what: next", and PortStateWord
// returns its word.
struct PortWords {
  PortState state;
  const char* word;  // the state, for JSON and scripts
  const char* what;  // what happened
  const char* next;  // what the user does about it
};

// FREE keeps empty texts, since DescribeAccess returns "" for it before the table is read; OTHER
// must stay the last row, as WordsFor falls back to it.
constexpr PortWords WORDS[] = {
    {PortState::FREE, "free", "", ""},
    {PortState::NO_DEVICE, "no device", "no serial port", "connect the receiver's cable or adapter"},
    {PortState::NO_PERMISSION, "no permission", "no permission", "add your user to the dialout group"},
    {PortState::IN_USE, "in use", "in use by another program", "close it, then try again"},
    {PortState::NOT_SERIAL, "not a serial port", "not a serial port", "choose the port the receiver's cable is on"},
    {PortState::REFUSED, "refused", "the device does not take the line settings", "use another port or adapter"},
    {PortState::CONSOLE, "console", "the system's console (the kernel writes its messages there)",
     "choose the port the receiver's cable is on"},
    {PortState::OTHER, "error", "cannot be opened", "check the cable or adapter, then try again"},
};

// Searches row by row; a state with no row gets the last row, so its word is "error".
const PortWords& WordsFor(PortState state) {
  for (const PortWords& words : WORDS) {
    if (words.state == state) return words;
  }
  return WORDS[sizeof WORDS / sizeof WORDS[0] - 1];
}

// Gives "name (pid 4242)" for a name and pid 4242.
std::string Program(const std::string& name, std::int64_t pid) { return name + " (pid " + std::to_string(pid) + ")"; }

// Four octal digits from shifts 9, 6, 3 and 0: mode 0660 gives "0660", so the administrator sees
// the usual form.
std::string Octal(std::uint32_t mode) {
  std::string digits;
  for (int shift = 9; shift >= 0; shift -= 3) digits += static_cast<char>('0' + ((mode >> shift) & 7));
  return digits;
}

// What the user does about a device they may not open, from who it belongs to.
std::string PermissionAdvice(const DeviceOwnership& device, const std::string& usual) {
  // Without a group name or a known membership, the table's dialout advice stands.
  if (device.group.empty() || device.membership == GroupMembership::UNKNOWN) return usual;
  // Both group read (040) and write (020) bits: mode 0640 fails this and falls through to the
  // owner and mode.
  const bool groupReadsAndWrites = (device.mode & 060) == 060;
  if (groupReadsAndWrites && device.membership == GroupMembership::SINCE_LOGIN) {
    return "log in again: your user joined the " + device.group + " group after this session began";
  }
  if (groupReadsAndWrites && device.membership == GroupMembership::NOT_MEMBER) {
    return "add your user to the " + device.group + " group";
  }
  // Reached when the group lacks read or write, or the user is already a member in this session,
  // so joining would not help.
  return "the device belongs to user " + device.owner + " and group " + device.group + " (mode " +
         Octal(device.mode) + "): ask the PC's administrator for read and write access";
}

}  // namespace

const char* PortStateWord(PortState state) { return WordsFor(state).word; }

std::string DescribeAccess(const PortAccess& access) {
  if (access.state == PortState::FREE) return "";
  const PortWords& words = WordsFor(access.state);
  std::string what = words.what;
  std::string next = words.next;
  bool found = false;  // the holder we found says more than the system's "busy"
  // A lock left by an ended program wins over a named holder, and both replace the table's words.
  if (access.state == PortState::IN_USE && access.lockedByEndedProgram) {
    what = "locked by a program that ended";
    next = "restart " + (access.otherEndPid > 0 ? Program(access.otherEndName, access.otherEndPid) : "the program") +
           " at the other end of the line to clear it";
    found = true;
  } else if (access.state == PortState::IN_USE && access.holderPid > 0) {
    what = "in use by " + Program(access.holderName, access.holderPid);
    found = true;
  }
  if (access.state == PortState::NO_PERMISSION) next = PermissionAdvice(access.device, next);
  // The system's text is added only when no holder was named, e.g. "in use by another program
  // (...)".
  if (!found && !access.systemText.empty()) what += " (" + access.systemText + ")";
  return what + ": " + next;
}

}  // namespace morvane
