// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Failures found before anything goes to a receiver: a usage error or a file
// that cannot be had. RunCli reports them as every other result: a line on
// standard error, a result object with --json.

#include <string>

#include "cli/early_failure.h"

namespace morvane {

[[noreturn]] void FailEarly(int exitCode, std::string message);
// A usage error: one sentence, with a pointer to --help.
[[noreturn]] void FailUsage(const std::string& sentence);
// The same, pointing to the command's own help.
[[noreturn]] void FailUsage(const std::string& sentence, const std::string& command);
std::string UsageText(const std::string& sentence);

}  // namespace morvane
