// SPDX-License-Identifier: GPL-3.0-or-later
// The shells' completions offer, and the man page's SYNOPSIS names, the
// options each command takes as the option table declares them: no option
// left out, none that the command does not take.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"

namespace morvane {

namespace {

using Names = std::set<std::string>;
// The option names offered after each command, by the command's name.
using Offered = std::map<std::string, Names>;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Lines ending in a backslash joined with the next.
std::vector<std::string> Joined(const std::vector<std::string>& lines) {
  std::vector<std::string> joined;
  bool continues = false;
  for (const std::string& line : lines) {
    if (continues) {
      joined.back() += " " + line;
    } else {
      joined.push_back(line);
    }
    continues = !line.empty() && line.back() == '\\';
    if (continues) joined.back().pop_back();
  }
  return joined;
}

std::vector<std::string> Commands() {
  std::vector<std::string> names;
  for (const CommandRow& row : CommandTable()) names.push_back(row.name);
  return names;
}

// "-q --quiet --json" in `text`, each word that is an option.
Names OptionWords(const std::string& text) {
  Names names;
  for (const std::string& word : Words(text)) {
    if (word.size() > 1 && word[0] == '-' && word != "--") names.insert(word);
  }
  return names;
}

// bash: the options every command starts with, and what each command's case adds.
Offered Bash(const std::vector<std::string>& lines) {
  const std::regex variable(R"(^\s*local (options|record)="([^"]*)\")");
  const std::regex branch(R"(^\s*([a-z|]+)\) options\+=" ?([^"]*)\" ;;)");
  std::map<std::string, std::string> variables;
  Offered offered;
  std::smatch m;
  for (const std::string& line : lines) {
    if (std::regex_search(line, m, variable)) variables[m[1]] = m[2];
  }
  for (const std::string& command : Commands()) offered[command] = OptionWords(variables["options"]);
  for (const std::string& line : lines) {
    if (!std::regex_search(line, m, branch)) continue;
    std::string added = std::regex_replace(m[2].str(), std::regex(R"(\$record)"), variables["record"]);
    std::stringstream commands(m[1]);
    for (std::string command; std::getline(commands, command, '|');) offered[command].merge(OptionWords(added));
  }
  return offered;
}

// fish: each "complete" line's -s and -l, for every command or those of its __morvane_cli_is.
Offered Fish(const std::vector<std::string>& lines) {
  const std::regex condition(R"re(-n "([^"]*)")re");
  const std::regex quoted(R"('(?:[^'\\]|\\.)*')");
  Offered offered;
  std::smatch m;
  for (const std::string& raw : Joined(lines)) {
    if (raw.rfind("complete -c morvane-cli ", 0) != 0) continue;
    std::vector<std::string> commands;
    if (std::regex_search(raw, m, condition)) {
      const std::string is = "__morvane_cli_is ";
      if (m[1].str().rfind(is, 0) != 0) continue;  // before the command, or in the bench's job
      commands = Words(m[1].str().substr(is.size(), m[1].str().find(';') - is.size()));
    } else {
      commands = Commands();
    }
    const std::string unquoted = std::regex_replace(std::regex_replace(raw, condition, ""), quoted, "''");
    const std::vector<std::string> words = Words(unquoted);
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      const std::string name = words[i] == "-s" ? "-" + words[i + 1] : words[i] == "-l" ? "--" + words[i + 1] : "";
      if (name.empty()) continue;
      for (const std::string& command : commands) offered[command].insert(name);
    }
  }
  return offered;
}

// zsh: the option specs of each command's _arguments, its arrays ($output, $port, ...) spelled out.
Names ZshSpecs(const std::string& text) {
  const std::regex braces(R"(\{(-[^}]*)\})");
  const std::regex quoted(R"('(?:\*|\([^)]*\))?(--?[A-Za-z0-9][-A-Za-z0-9]*))");
  Names names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), braces); it != std::sregex_iterator(); ++it) {
    std::stringstream list((*it)[1]);
    for (std::string name; std::getline(list, name, ',');) names.insert(name);
  }
  for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

Offered Zsh(const std::vector<std::string>& lines) {
  const std::regex array(R"((\w+)=\()");
  const std::regex label(R"(^    ([a-z|]+)\))");
  const std::regex used(R"(\$(\w+))");
  std::map<std::string, Names> arrays;
  Offered offered;
  std::string current;
  std::string command;
  bool inCommand = false;
  bool inCase = false;
  std::smatch m;
  for (const std::string& line : Joined(lines)) {
    if (line.rfind("_morvane_cli_command()", 0) == 0) inCommand = true;
    if (line.rfind("_morvane-cli()", 0) == 0) inCommand = false;
    if (!inCommand) continue;
    if (line.find("case $words[1] in") != std::string::npos && !inCase) {
      inCase = true;
      continue;
    }
    if (!inCase) {
      if (std::regex_search(line, m, array)) current = m[1];
      if (!current.empty()) arrays[current].merge(ZshSpecs(line));
      continue;
    }
    if (std::regex_search(line, m, label)) command = m[1];
    if (line.find("_arguments") == std::string::npos) continue;
    Names names = ZshSpecs(line);
    for (auto it = std::sregex_iterator(line.begin(), line.end(), used); it != std::sregex_iterator(); ++it) {
      names.insert(arrays[(*it)[1]].begin(), arrays[(*it)[1]].end());
    }
    std::stringstream commands(command);
    for (std::string name; std::getline(commands, name, '|');) offered[name].merge(Names(names));
  }
  return offered;
}

// The man page's SYNOPSIS: the options in each command's lines; those of a
// line without a command, for every command when it names COMMAND; and the
// sentences after it, "connect ... also take --wait", "Every command but
// history also takes --record ...".
Offered ManPage(const std::vector<std::string>& lines) {
  const std::regex option(R"(^(--?[a-z0-9][-a-z0-9]*))");
  const std::vector<std::string> commands = Commands();
  const auto isCommand = [&commands](const std::string& word) {
    return std::find(commands.begin(), commands.end(), word) != commands.end();
  };
  const auto options = [&option](const std::string& line) {
    Names names;
    std::smatch m;
    for (std::string word : Words(std::regex_replace(line, std::regex(R"(\\-)"), "-"))) {
      if (std::regex_search(word, m, option) && m[1] != "--") names.insert(m[1]);
    }
    return names;
  };
  std::vector<std::string> synopsis;
  bool inSynopsis = false;
  for (const std::string& line : lines) {
    if (line.rfind(".SH", 0) == 0) inSynopsis = line == ".SH SYNOPSIS";
    else if (inSynopsis) synopsis.push_back(line);
  }
  // The sentences follow the last paragraph break.
  const auto last = std::find(synopsis.rbegin(), synopsis.rend(), ".PP");
  const std::size_t sentences = last == synopsis.rend() ? synopsis.size() : synopsis.rend() - last;
  Offered offered;
  // A line for a command, or for the program: its words up to the next "morvane-cli".
  std::vector<std::string> block;
  Names blockOptions;
  const auto endBlock = [&] {
    for (const std::string& command : block) offered[command].merge(Names(blockOptions));
    block.clear();
    blockOptions.clear();
  };
  for (std::size_t i = 0; i < sentences; ++i) {
    const std::vector<std::string> words = Words(synopsis[i]);
    if (words.size() >= 2 && words[0] == ".B" && words[1] == "morvane-cli") {
      endBlock();
      block.push_back(words.size() > 2 && isCommand(words[2]) ? words[2] : "");
    }
    if (synopsis[i].find("COMMAND") != std::string::npos && block == std::vector<std::string>{""}) {
      block.insert(block.end(), commands.begin(), commands.end());
    }
    blockOptions.merge(options(synopsis[i]));
  }
  endBlock();
  // The sentences: who, "also take(s)", which options, "(see" and the section.
  bool seeAlso = false;
  bool takes = false;
  bool but = false;  // "Every command but ...": the commands named are left out
  for (std::size_t i = sentences; i < synopsis.size(); ++i) {
    const std::string& line = synopsis[i];
    if (seeAlso) {
      seeAlso = false;
      continue;
    }
    if (line.rfind("(see", 0) == 0) {
      seeAlso = true;
      takes = false;
      but = false;
      block.clear();
    } else if (line.rfind("also take", 0) == 0) {
      takes = true;
    } else if (takes) {
      for (const std::string& command : block) offered[command].merge(options(line));
    } else if (line == "Every command but") {
      block = commands;
      but = true;
    } else {
      for (std::string word : Words(line)) {
        std::erase(word, '"');
        std::erase(word, ',');
        if (!isCommand(word)) continue;
        const auto at = std::find(block.begin(), block.end(), word);
        if (but && at != block.end()) block.erase(at);
        else if (!but && at == block.end()) block.push_back(word);
      }
    }
  }
  return offered;
}

struct Source {
  const char* what;
  const char* file;  // beside the completions; "" for the man page
  std::function<Offered(const std::vector<std::string>&)> read;
  bool everyName;    // every name of an option (-f and --force), or one of them will do
};

// What the source gets wrong for `command`, one line each; empty when nothing.
std::string Differences(const Source& source, const CommandRow& command, const Names& offered) {
  std::string wrong;
  Names declared;
  for (const OptionRow& option : OptionTable()) {
    if (!OptionTakenBy(option, &command)) continue;
    const std::vector<std::string> names = OptionNames(option);
    declared.insert(names.begin(), names.end());
    std::vector<std::string> missing;
    for (const std::string& name : names) {
      if (!offered.contains(name)) missing.push_back(name);
    }
    if (missing.empty() || (!source.everyName && missing.size() < names.size())) continue;
    for (const std::string& name : missing) {
      wrong += std::string(source.what) + " misses " + name + " of " + command.name + "\n";
    }
  }
  for (const std::string& name : offered) {
    if (!declared.contains(name)) {
      wrong += std::string(source.what) + " invents " + name + " for " + command.name +
               ", which the option table does not give it\n";
    }
  }
  return wrong;
}

const Source SOURCES[] = {
    {"bash's completion", "/morvane-cli.bash", Bash, true},
    {"fish's completion", "/morvane-cli.fish", Fish, true},
    {"zsh's completion", "/_morvane-cli", Zsh, true},
    {"the man page's SYNOPSIS", "", ManPage, false},
};

std::string PathOf(const Source& source) {
  return source.file[0] == '\0' ? std::string(MORVANE_CLI_MANPAGE) : std::string(MORVANE_CLI_COMPLETIONS) + source.file;
}

TEST(CliOptionTable, CompletionsAndManPageOfferTheOptionsOfTheTable) {
  for (const Source& source : SOURCES) {
    const std::vector<std::string> lines = Lines(PathOf(source));
    ASSERT_FALSE(lines.empty()) << PathOf(source);
    Offered offered = source.read(lines);
    for (const CommandRow& command : CommandTable()) {
      EXPECT_EQ(Differences(source, command, offered[command.name]), "") << PathOf(source);
    }
  }
}

// The checks above find a fault: an option taken from a completion, one added
// to it, and one left out of the man page are each named.
TEST(CliOptionTable, AMissingOrInventedOptionIsNamed) {
  struct Case {
    const Source& source;
    std::string from;  // a line of the file ...
    std::string to;    // ... made into this
    const char* command;
    std::string said;
  };
  const Case cases[] = {
      {SOURCES[0], "    ports) options+=\" --probe $record\" ;;", "    ports) options+=\" $record\" ;;", "ports",
       "bash's completion misses --probe of ports\n"},
      {SOURCES[1], "complete -c morvane-cli -n \"__morvane_cli_is key\" -l list -d 'print the key names'",
       "complete -c morvane-cli -n \"__morvane_cli_is key info\" -l list -d 'print the key names'", "info",
       "fish's completion invents --list for info, which the option table does not give it\n"},
      {SOURCES[2], "    verify) _arguments $output $port $record $wait '1:file:_files' ;;",
       "    verify) _arguments $output $port $record $wait '--force[replace]' '1:file:_files' ;;", "verify",
       "zsh's completion invents --force for verify, which the option table does not give it\n"},
      {SOURCES[3], ".RB [ \\-\\-ignore\\-size ]", ".RB [ \\-\\-ignored ]", "upgrade",
       "the man page's SYNOPSIS misses --ignore-size of upgrade\n"
       "the man page's SYNOPSIS invents --ignored for upgrade, which the option table does not give it\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Lines(PathOf(c.source));
    const auto at = std::find(lines.begin(), lines.end(), c.from);
    ASSERT_NE(at, lines.end()) << c.from << " in " << PathOf(c.source);
    *at = c.to;
    Offered offered = c.source.read(lines);
    EXPECT_EQ(Differences(c.source, *FindCommand(c.command), offered[c.command]), c.said);
  }
}

}  // namespace

}  // namespace morvane
