// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command of morvane-cli, one row each: its name, its line in the help,
// what runs it and what it needs, and below, its options. The parser, the
// dispatch and the help are made from these tables; the completions and the
// man page are checked against them. A new command is a row, its options'
// rows and a Run function.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/request.h"
#include "cli/output.h"

namespace morvane {

// How many FILE words the command takes.
enum class FileWords { None, One, AtLeastOne };

struct CommandRow {
  CliCommand command;
  const char* name;
  const char* summary;     // its line in morvane-cli --help
  const char* usage;       // its words as its usage line shows them: "FILE", "KEY...", "" for none
  FileWords files;
  const char* fileIs;      // what FILE is, for the message when it is missing
  bool talksToReceiver;    // opens the ports named by -p: takes -p, needs a port
  bool waits;              // talks to each receiver itself: takes --wait[=SECONDS], can be a bench's job
  bool recordOptions;      // takes --record, --no-record and --label after the command
  int (*run)(const CliRequest& request, OutputStreams streams);
};

// The rows in the order the help lists them.
std::span<const CommandRow> CommandTable();
// The row named `name`; nullptr when there is none.
const CommandRow* FindCommand(std::string_view name);
const CommandRow& RowOf(CliCommand command);
// The command's name as the output and JSON show it.
const char* CommandName(CliCommand command);
// Whether the command can end with `exitCode`: only a command that talks to a
// receiver fails for one or its port, only a comparison finds a difference.
bool CommandReturns(const CommandRow& row, int exitCode);
// The "Exit codes:" section of the command's --help: the codes it can end with.
std::string CommandExitCodesHelp(const CommandRow& row);

// Every option of morvane-cli, one row each: its names, the word for its
// value, its line in the help and which commands take it. The parser is built
// from these rows, and the shells' completions and the man page are checked
// against them, so an option is declared once.

struct ParsedWords;

enum class OptionKind {
  Flag,           // --probe
  Value,          // --backup FILE
  EachValue,      // -p PORT: one value each time, given again for several
  OptionalValue,  // --wait or --wait=SECONDS
  Words,          // FILE, KEY...: the words no option takes
  OptionalWord,   // [RECORD]: at most one such word
  HelpFlag,       // -h, --help
  VersionFlag,    // --version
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
