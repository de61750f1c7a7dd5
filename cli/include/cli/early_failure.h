// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run refused before anything went to a receiver (a usage error, a file or
// a port that cannot be had): thrown by the checks, caught by the program,
// which shows the message whole and ends with the code.

#include <string>

namespace morvane {

struct EarlyFailure {
  int exitCode;
  std::string message;  // without the "morvane-cli: " prefix
};

}  // namespace morvane
