// SPDX-License-Identifier: GPL-3.0-or-later
// The shells' completions and the man page name the commands of the table,
// in its order, so that a command added to the table cannot be left out of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace morvane {

namespace {

using Names = std::vector<std::string>;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Names Words(const std::string& text) {
  std::istringstream in(text);
  Names words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The words after `prefix` up to `end` on the first line that starts with `prefix`.
Names WordsAfter(const std::vector<std::string>& lines, const std::string& prefix, const std::string& end = "") {
  for (const std::string& raw : lines) {
    const std::size_t at = raw.find_first_not_of(' ');
    if (at == std::string::npos || raw.compare(at, prefix.size(), prefix) != 0) continue;
    std::string rest = raw.substr(at + prefix.size());
    if (!end.empty()) rest = rest.substr(0, rest.find(end));
    return Words(rest);
  }
  return {};
}

Names BashCommands(const std::vector<std::string>& lines) { return WordsAfter(lines, "local commands=\"", "\""); }

Names FishCommands(const std::vector<std::string>& lines) { return WordsAfter(lines, "set -l commands"); }

// fish: the commands offered before one is given, each with its description.
Names FishOffered(const std::vector<std::string>& lines) {
  const std::string prefix = "complete -c morvane-cli -n \"__morvane_cli_needs_command; and not __morvane_cli_in_job\" -a ";
  Names names;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) == 0) names.push_back(Words(line.substr(prefix.size())).front());
  }
  return names;
}

// fish: the commands that complete -p with the ports of this PC.
Names FishReceiverCommands(const std::vector<std::string>& lines) {
  return WordsAfter(lines, "complete -c morvane-cli -n \"__morvane_cli_is", "; and not __morvane_cli_in_job\" -s p -l port -x");
}

// zsh: the entries NAME\:"summary" of the first argument's list.
Names ZshCommands(const std::vector<std::string>& lines) {
  Names names;
  for (const std::string& line : lines) {
    const std::size_t at = line.find_first_not_of(' ');
    const std::size_t colon = line.find("\\:\"");
    if (at == std::string::npos || colon == std::string::npos || colon <= at) continue;
    const std::string name = line.substr(at, colon - at);
    if (name.find_first_of(" '(") == std::string::npos) names.push_back(name);
  }
  return names;
}

// The man page: ".B morvane-cli NAME" in the SYNOPSIS, once for each command.
Names ManSynopsis(const std::vector<std::string>& lines) {
  Names names;
  bool inSection = false;
  for (const std::string& line : lines) {
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH SYNOPSIS";
    const Names words = Words(line);
    if (!inSection || words.size() < 3 || words[0] != ".B" || words[1] != "morvane-cli") continue;
    if (words[2].rfind("\\-", 0) == 0) continue;  // --version
    if (names.empty() || names.back() != words[2]) names.push_back(words[2]);
  }
  return names;
}

// The man page: the ".TP" / ".B NAME" entries of COMMANDS.
Names ManCommands(const std::vector<std::string>& lines) {
  Names names;
  bool inSection = false;
  std::string previous;
  for (const std::string& line : lines) {
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH COMMANDS";
    if (inSection && previous == ".TP" && line.rfind(".B ", 0) == 0) names.push_back(Words(line)[1]);
    previous = line;
  }
  return names;
}

Names TableNames(bool onlyReceivers) {
  Names names;
  for (const CommandRow& row : CommandTable()) {
    if (!onlyReceivers || row.talksToReceiver) names.push_back(row.name);
  }
  return names;
}

TEST(CliCommandTable, CompletionsAndManPageNameTheCommandsOfTheTable) {
  struct Case {
    const char* file;
    const char* what;
    std::function<Names(const std::vector<std::string>&)> names;
    bool onlyReceivers;
  };
  const std::string completions = MORVANE_CLI_COMPLETIONS;
  const Case cases[] = {
      {"/morvane-cli.bash", "bash's commands", BashCommands, false},
      {"/morvane-cli.fish", "fish's commands", FishCommands, false},
      {"/morvane-cli.fish", "fish's offered commands", FishOffered, false},
      {"/morvane-cli.fish", "fish's commands that take a receiver's -p", FishReceiverCommands, true},
      {"/_morvane-cli", "zsh's commands", ZshCommands, false},
      {"", "the man page's SYNOPSIS", ManSynopsis, false},
      {"", "the man page's COMMANDS", ManCommands, false},
  };
  for (const Case& c : cases) {
    const std::string path = c.file[0] == '\0' ? std::string(MORVANE_CLI_MANPAGE) : completions + c.file;
    const std::vector<std::string> lines = Lines(path);
    ASSERT_FALSE(lines.empty()) << path;
    EXPECT_EQ(c.names(lines), TableNames(c.onlyReceivers)) << c.what << " in " << path;
  }
}

TEST(CliCommandTable, EveryRowHasAHandlerAndAUniqueName) {
  Names seen;
  for (const CommandRow& row : CommandTable()) {
    EXPECT_NE(row.run, nullptr) << row.name;
    EXPECT_EQ(FindCommand(row.name), &row) << row.name;
    EXPECT_EQ(&RowOf(row.command), &row) << row.name;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), row.name), 0) << row.name;
    seen.push_back(row.name);
    EXPECT_EQ(row.files != FileWords::None, row.fileIs[0] != '\0') << row.name;
  }
}

}  // namespace

}  // namespace morvane
