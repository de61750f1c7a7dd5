// SPDX-License-Identifier: GPL-3.0-or-later
// The man page's EXIT STATUS, README's list and the program's table of exit
// codes cannot drift apart.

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

// The "- CODE: meaning" items of README's list that follows "Exit codes,", in order.
std::vector<std::pair<int, std::string>> ReadmeExitCodes() {
  std::ifstream in(MORVANE_README);
  std::vector<std::pair<int, std::string>> codes;
  std::string line;
  bool inList = false;
  while (std::getline(in, line)) {
    if (line.rfind("Exit codes,", 0) == 0) inList = true;
    if (!inList || line.rfind("- ", 0) != 0) {
      if (inList && !codes.empty() && line.empty()) break;
      continue;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    codes.emplace_back(std::stoi(line.substr(2, colon - 2)), line.substr(colon + 2));
  }
  return codes;
}

std::vector<std::pair<int, std::string>> TableExitCodes() {
  std::vector<std::pair<int, std::string>> table;
  for (const ExitCode& row : EXIT_CODE_TABLE) table.emplace_back(row.code, row.meaning);
  return table;
}

}  // namespace

TEST(CliExitCodes, ManPageListsEveryCodeOfTheTableWithItsMeaning) {
  EXPECT_EQ(DocumentedExitCodes(), TableExitCodes()) << MORVANE_CLI_MANPAGE;
}

TEST(CliExitCodes, ReadmeListsEveryCodeOfTheTableWithItsMeaning) {
  EXPECT_EQ(ReadmeExitCodes(), TableExitCodes()) << MORVANE_README;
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
