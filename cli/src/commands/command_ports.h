// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ports over a given system tree: RunPorts lists this PC's ports; a test
// lists a fixture's, so that --probe sends nothing to the host's own ports.

#include "cli/request.h"
#include "cli/output.h"
#include "link/port_list.h"

namespace morvane {

int ListPorts(const CliRequest& request, OutputStreams streams, const SystemRoots& roots);

}  // namespace morvane
