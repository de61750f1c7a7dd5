// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file each port's data goes to when several receivers are read at once.

#include <string>
#include <vector>

#include "cli/port_target.h"

namespace morvane {

// The file a port's data goes to: {port} replaced by the port's name, or
// NAME.bin inside `file` when that is a folder; else `file` itself.
std::string PortFile(const std::string& file, const PortTarget& target);
// A port's name as a file name holds it: "COM1" stays, "/dev/ttyUSB0" becomes "dev_ttyUSB0".
std::string PortFileName(const PortTarget& target);
// Whether `file` gives each of several ports a file of its own.
bool NamesAFilePerPort(const std::string& file);
// With several ports each needs a file of its own, and no two may share one
// (two ports whose names differ only in characters a file name cannot hold).
void CheckFilePerPort(const std::string& file, const std::vector<PortTarget>& targets, const char* what);

}  // namespace morvane
