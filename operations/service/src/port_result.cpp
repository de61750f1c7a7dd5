// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/port_result.h"

#include <utility>

namespace morvane {

// Copies the operation, moves the message in and leaves every other PortResult field as default
// construction makes it.
PortResult MakeResult(const std::string& operation, int exitCode, std::string message) {
  PortResult result;
  result.operation = operation;
  result.exitCode = exitCode;
  result.message = std::move(message);
  return result;
}

}  // namespace morvane
