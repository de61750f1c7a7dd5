// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include "cli/terminal.h"

namespace morvane {

// isatty gives 1 for a terminal and 0 otherwise.
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

// Nothing to prepare here.
void PrepareStandardStreams() {}

}  // namespace morvane
