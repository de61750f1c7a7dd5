// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every option of morvane-cli, one row each: its names, the word for its
// value, its line in the help and which commands take it. The parser is built
// from this table, and the shells' completions and the man page are checked
// against it, so an option is declared once.

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_table.h"

namespace morvane {

struct ParsedWords;

enum class OptionKind {
  Flag,           // --probe
  Value,          // --backup FILE
  EachValue,      // -p PORT: one value each time, given again for several
  OptionalValue,  // --wait or --wait=SECONDS
  Words,          // FILE, KEY...: the words no option takes
  OptionalWord,   // [RECORD]: at most one such word
  Help,           // -h, --help
  Version,        // --version
};

// Which commands take an option: the groups the command table marks, or one command.
enum OptionTakers : unsigned {
  PROGRAM = 1u << 0,          // the bare program, before a command
  EVERY_COMMAND = 1u << 1,
  RECEIVER_COMMANDS = 1u << 2,  // CommandRow::talksToReceiver
  WAITING_COMMANDS = 1u << 3,   // CommandRow::waits
  RECORD_COMMANDS = 1u << 4,    // CommandRow::recordOptions
  ONE_COMMAND = 1u << 5,        // OptionRow::command
};

// Where the option puts what was given.
using OptionTarget = std::variant<std::monostate, bool& (*)(ParsedWords&), std::string& (*)(ParsedWords&),
                                  std::optional<std::string>& (*)(ParsedWords&),
                                  std::vector<std::string>& (*)(ParsedWords&)>;

struct OptionRow {
  const char* names;    // "-p,--port"; for words, the word: "FILE"
  const char* value;    // "PORT", "SECONDS"; "" when it takes none
  const char* help;     // its line in the help
  const char* valueIs;  // ends "--NAME needs ..." when its value is missing
  OptionKind kind;
  unsigned takers;      // OptionTakers
  CliCommand command;   // with ONE_COMMAND
  OptionTarget target;
  // Given after the command, the bare program's option of that name takes it:
  // the command lists it nowhere in its help, yet takes it.
  bool byProgram = false;
};

// The rows; each command's help lists its options in this order.
std::span<const OptionRow> OptionTable();
// Whether `command` takes the option; nullptr is the bare program.
bool OptionTakenBy(const OptionRow& option, const CommandRow* command);
// "-p", "--port": the names as typed; none for words.
std::vector<std::string> OptionNames(const OptionRow& option);

}  // namespace morvane
