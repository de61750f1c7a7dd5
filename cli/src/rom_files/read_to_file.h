// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A receiver's software read into the file the user named, or onto standard
// output for "-": the destinations checked first, the file opened before the
// read starts, saved only when every block came.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/output.h"
#include "cli/port_target.h"
#include "rom_files/image_input.h"

namespace morvane {

// Several ports need a file each; an existing file needs --force.
void CheckDestinations(const std::string& file, const std::vector<PortTarget>& targets, bool force,
                       const char* what);

// Reads a receiver into `path`, or `stdOut` for "-"; the file appears only when every block came.
// The file is opened first, so a destination that cannot be written is known
// before anything goes to the receiver; without `force` nothing that appears
// at `path` meanwhile is replaced. `beforeRead`, when given, runs once the
// file is open and before the read command: a result from it ends the read
// there, and no file is left. With `expected` given (the variant the
// receiver identified as), a receiver that names another one in the read is
// stopped at its first answer and nothing is saved (EXIT_RECEIVER).
using BeforeRead = std::function<std::optional<PortResult>()>;
PortResult ReadToFile(const PortTarget& target, Output& output, const std::string& path,
                      const std::string& operation, bool force, std::ostream& stdOut,
                      const BeforeRead& beforeRead = {}, SoftwareVariant expected = NO_VARIANT);

}  // namespace morvane
