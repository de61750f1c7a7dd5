// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files the receiver commands read and write: an image to send, a
// receiver's software saved where the user asked, standard streams for "-".

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/rom_image.h"
#include "cli/output.h"
#include "cli/port_target.h"

namespace morvane {

// FILE "-": standard output for a read, standard input for an upgrade.
inline constexpr const char* STANDARD_STREAM = "-";

PortResult MakeResult(const std::string& operation, int exitCode, std::string message);

// Several ports need a file each; an existing file needs --force.
void CheckDestinations(const std::string& file, const std::vector<PortTarget>& targets, bool force,
                       const char* what);

// The image in `path`, or on standard input for "-"; a file error ends the run early.
RomImage LoadImage(const std::string& path);

// Reads a receiver into `path`, or `stdOut` for "-"; the file appears only when every block came.
// The file is opened first, so a destination that cannot be written is known
// before anything goes to the receiver; without `force` nothing that appears
// at `path` meanwhile is replaced. `beforeRead`, when given, runs once the
// file is open and before the read command: a result from it ends the read
// there, and no file is left.
using BeforeRead = std::function<std::optional<PortResult>()>;
PortResult ReadToFile(const PortTarget& target, Output& output, const std::string& path,
                      const std::string& operation, bool force, std::ostream& stdOut,
                      const BeforeRead& beforeRead = {});

}  // namespace morvane
