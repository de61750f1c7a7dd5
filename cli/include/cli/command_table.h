// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every command of morvane-cli, one row each: its name, its line in the help,
// what runs it and what it needs (its options are rows of cli/option_table.h).
// The parser, the dispatch and the help are made from this table; the
// completions and the man page are checked against it. A new command is a row
// here, its options' rows there and a Run function.

#include <span>
#include <string>
#include <string_view>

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

}  // namespace morvane
