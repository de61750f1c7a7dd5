// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/exit_codes.h"

namespace morvane {

std::string ExitCodesHelp(const std::function<bool(int code)>& returns, bool severalPorts) {
  std::string text = "Exit codes:\n";
  // With no `returns` filter, every row of the table is listed.
  for (const ExitCode& row : EXIT_CODE_TABLE) {
    if (returns && !returns(row.code)) continue;
    std::string code = std::to_string(row.code);
    // The code is padded to five columns so that the meanings start in one column.
    code.resize(5, ' ');
    text += "  " + code + row.meaning + "\n";
  }
  return severalPorts ? text + "With several ports, the code of the first port (in -p order) that failed.\n" : text;
}

}  // namespace morvane
