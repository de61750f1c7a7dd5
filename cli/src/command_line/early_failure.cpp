// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line/early_failure.h"

#include "cli/exit_codes.h"

namespace morvane {

// Nothing is returned. The EarlyFailure is thrown for RunCli's caller-side handler to report.
void FailEarly(int exitCode, std::string message) { throw EarlyFailure{exitCode, std::move(message)}; }

std::string UsageText(const std::string& sentence) { return sentence + " (see morvane-cli --help)"; }

void FailUsage(const std::string& sentence) { FailEarly(EXIT_USAGE, UsageText(sentence)); }

// The command overload points at that command's help: with "read" the text ends "(see morvane-cli
// read --help)".
void FailUsage(const std::string& sentence, const std::string& command) {
  FailEarly(EXIT_USAGE, sentence + " (see morvane-cli " + command + " --help)");
}

}  // namespace morvane
