// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who else has a serial device open, and whether it is a console of the
// system: the port list's probe and every open for an exchange ask here, so
// that `ports`, the panel's tooltips and a refused open name the same holder.
// Read from the tree SystemRoots gives (/proc and /sys on a running system).

#include <cstdint>
#include <string>

#include "link/port_list.h"

namespace morvane {

// The process that has `device` open, as IN_USE with its name and pid, or
// FREE when none is seen. This process does not count, nor the program at
// the other end of a pseudo-terminal (a receiver emulator holds both sides).
// Where several have it open, the one holding the device's lock (flock, which
// this program takes with the exclusive flag) is named, else the lowest pid.
// Another user's process can be looked into only by root: such a process is
// seen only when it holds the lock. `selfHolds`, when given, is set when this
// process has the device open.
PortAccess FindHolder(const std::string& device, const SystemRoots& roots, bool* selfHolds = nullptr);

// The process other than this one that holds the controlling side of
// pseudo-terminal /dev/pts/`ptyNumber`; 0 when none is seen.
std::int64_t PtyMasterHolder(std::uint64_t ptyNumber, const SystemRoots& roots);

// Whether `device` is a console of the system (console=ttyS0 on the kernel's
// command line, /dev/console itself): the kernel writes its messages there and
// a login may run on it. From /proc/consoles and /sys/class/tty/console/active.
bool IsSystemConsole(const std::string& device, const SystemRoots& roots);

}  // namespace morvane
