// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of morvane-cli, parsed with CLI11 into one request.

#include <optional>
#include <ostream>

#include "cli/request.h"

namespace morvane {

// Parses argv. Returns the request, or nothing when the run is over: help was
// printed to `out` (`exitCode` 0) or a one-line usage error to `err`.
std::optional<CliRequest> ParseArguments(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err, int& exitCode);

}  // namespace morvane
