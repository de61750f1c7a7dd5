// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bench as the terminal program runs it, for a program that shows it in
// a view of its own: the same checks before the first unit (the job's words,
// folders, image, ports, unit file names), one slot per port on a thread of
// its own, the same exit code.

#include <functional>
#include <string>
#include <vector>

#include "cli/early_failure.h"
#include "cli/request.h"
#include "service/bench_view.h"

namespace morvane {

// Runs the bench request (as ParseArguments makes it from "bench -p ... --
// JOB") and returns its exit code once every slot has ended. A refusal before
// any port is opened is thrown as EarlyFailure. `view` is called once the
// checks passed, with each port's first state, and gives the display the
// slots tell (from their threads); it must outlive the call.
int RunBenchWith(const CliRequest& request,
                 const std::function<BenchDisplay&(const std::vector<BenchPort>& initial)>& view);

// Why the units' files cannot be written in `folder` (the system's reason: it
// is missing, is no folder, takes no files); "" when they can.
std::string UnitFolderReason(const std::string& folder);

}  // namespace morvane
