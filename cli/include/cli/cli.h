// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// morvane-cli as a function: the program's main() and the tests both call it.

#include "cli/output.h"

namespace morvane {

// Parses the command line, runs the command and returns the exit code.
// Data and JSON go to streams.out, progress and messages to streams.err.
int RunCli(int argc, const char* const* argv, OutputStreams streams);

}  // namespace morvane
