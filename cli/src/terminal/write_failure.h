// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A command that told the user standard output could not be written marks
// the stream, so that RunCli does not say it a second time.

#include <ostream>

namespace morvane {

void MarkWriteFailureReported(std::ostream& out);
bool WriteFailureReported(std::ostream& out);

}  // namespace morvane
