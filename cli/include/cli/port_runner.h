// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs one operation on every port at once, one thread per port, so that a
// receiver that fails or stalls never holds up the others.

#include <functional>
#include <vector>

#include "cli/output.h"
#include "cli/port_target.h"

namespace morvane {

using PortJob = std::function<PortResult(const PortTarget&, Output&)>;
class PortRecorder;

// Results in the order of `targets`; each is also given to output.Result.
// With a recorder, each port's result (and, for reads and upgrades, its start) goes to the service record.
std::vector<PortResult> RunOnPorts(const std::vector<PortTarget>& targets, const std::string& operation,
                                   const PortJob& job, Output& output, PortRecorder* recorder = nullptr);
// 0 when every port succeeded; the stop's code (130 for Ctrl-C) when stopped; else the first failing port's code.
int CombinedExitCode(const std::vector<PortResult>& results);

}  // namespace morvane
