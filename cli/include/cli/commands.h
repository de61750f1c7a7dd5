// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One function per command; each returns the exit code.

#include "cli/request.h"

namespace morvane {

struct OutputStreams;  // cli/output.h

int RunPorts(const CliRequest& request, OutputStreams streams);
int RunConnect(const CliRequest& request, OutputStreams streams);
int RunIdentify(const CliRequest& request, OutputStreams streams);
int RunRead(const CliRequest& request, OutputStreams streams);
int RunVerify(const CliRequest& request, OutputStreams streams);
int RunUpgrade(const CliRequest& request, OutputStreams streams);
int RunInfo(const CliRequest& request, OutputStreams streams);
int RunKey(const CliRequest& request, OutputStreams streams);
int RunHistory(const CliRequest& request, OutputStreams streams);
int RunBench(const CliRequest& request, OutputStreams streams);
// The command the request names, as RunCli runs it once the line is parsed.
int RunCommand(const CliRequest& request, OutputStreams streams);

}  // namespace morvane
