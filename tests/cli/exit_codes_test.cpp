// SPDX-License-Identifier: GPL-3.0-or-later
// The man page's EXIT STATUS and the program's table of exit codes cannot drift apart.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/exit_codes.h"

namespace morvane {

namespace {

// The ".TP" / ".B CODE" / meaning entries of the EXIT STATUS section, in page order.
std::vector<std::pair<int, std::string>> DocumentedExitCodes() {
  std::ifstream in(MORVANE_CLI_MANPAGE);
  std::vector<std::pair<int, std::string>> codes;
  std::string line;
  std::string previous;
  bool inSection = false;
  while (std::getline(in, line)) {
    const bool entry = inSection && previous == ".TP" && line.rfind(".B ", 0) == 0;
    previous = line;
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH EXIT STATUS";
    if (!entry) continue;
    const int code = std::stoi(line.substr(3));
    std::string meaning;
    std::getline(in, meaning);
    codes.emplace_back(code, meaning);
  }
  return codes;
}

}  // namespace

TEST(CliExitCodes, ManPageListsEveryCodeOfTheTableWithItsMeaning) {
  std::vector<std::pair<int, std::string>> table;
  for (const ExitCode& row : EXIT_CODE_TABLE) table.emplace_back(row.code, row.meaning);
  EXPECT_EQ(DocumentedExitCodes(), table) << MORVANE_CLI_MANPAGE;
}

TEST(CliExitCodes, HelpHasOneLinePerCodeOfTheTable) {
  const std::string help = ExitCodesHelp();
  for (const ExitCode& row : EXIT_CODE_TABLE) {
    std::string code = std::to_string(row.code);
    code.resize(5, ' ');
    EXPECT_NE(help.find("\n  " + code + row.meaning + "\n"), std::string::npos) << row.name;
  }
}

}  // namespace morvane
