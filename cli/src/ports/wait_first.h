// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --wait: a command's job run once the receiver answers the service core's
// wait for it, whose failures become the port's result.

#include <optional>
#include <string>

#include "cli/port_runner.h"
#include "cli/request.h"

namespace morvane {

// `job` run once the receiver answers; the wait's own failure (no answer in
// time, a port that cannot be used, a stop) becomes the port's result.
PortJob WaitingFirst(std::optional<double> limitSeconds, const std::string& operation, PortJob job);
// With --wait, `job` waiting first; else `job` itself.
PortJob WaitFirst(const CliRequest& request, const std::string& operation, PortJob job);

}  // namespace morvane
