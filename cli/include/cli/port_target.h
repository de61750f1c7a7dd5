// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PORT of the command line: COM1 to COM4, found as the program finds them,
// a device path, or a USB adapter's /dev/serial/by-id name.

#include <optional>
#include <string_view>

#include "link/port_list.h"
#include "service/port_target.h"

namespace morvane {

// Nothing when the text is neither COM1..COM4 (any case; on Windows any COMn
// up to COM255, COM5 and up by their device "\\.\COMn"), nor a path (it
// holds a '/'), nor the name of a link in /dev/serial/by-id.
// `roots` is where the by-id folder is looked for (a test's fixture tree).
std::optional<PortTarget> ResolvePort(std::string_view text, const SystemRoots& roots = {});

}  // namespace morvane
