// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_table.h"

#include <iterator>

#include "cli/commands.h"
#include "cli/exit_codes.h"

namespace morvane {

namespace {

constexpr CommandRow COMMANDS[] = {
    {CliCommand::Ports, "ports", "list the serial ports, their Com numbers and whether they can be opened", "",
     FileWords::None, "", false, false, true, RunPorts},
    {CliCommand::Connect, "connect", "check that the receiver answers", "", FileWords::None, "", true, true, true,
     RunConnect},
    {CliCommand::Identify, "identify",
     "name the receiver's software variant, family, flash and size; nothing is read or written", "",
     FileWords::None, "", true, true, true, RunIdentify},
    {CliCommand::Read, "read", "read the receiver's software into a ROM image file", "FILE", FileWords::One,
     "the file to write, or - for standard output", true, true, true, RunRead},
    {CliCommand::Verify, "verify", "compare the receiver's software with a ROM image file", "FILE", FileWords::One,
     "the ROM image file to compare with", true, true, true, RunVerify},
    {CliCommand::Upgrade, "upgrade", "write a ROM image file into the receiver", "FILE", FileWords::One,
     "the ROM image file, or - for standard input", true, true, true, RunUpgrade},
    {CliCommand::Info, "info", "describe ROM image files", "FILE...", FileWords::AtLeastOne,
     "the ROM image files to describe", false, false, true, RunInfo},
    {CliCommand::Key, "key", "send remote-control keys; the result says sent (keys are not acknowledged)", "KEY...",
     FileWords::None, "", true, true, true, RunKey},
    {CliCommand::History, "history", "search the service record of every operation, newest last", "[RECORD]",
     FileWords::None, "", false, false, false, RunHistory},
    {CliCommand::Bench, "bench",
     "run a job on each port for every receiver that comes, one after another, until --count or Ctrl-C", "-- JOB...",
     FileWords::None, "", true, false, true, RunBench},
};

}  // namespace

// Hands out the whole table in its written order. Callers that list or filter commands see the
// rows in that order; bench, for example, keeps the rows with waits set as the commands a job may
// be.
std::span<const CommandRow> CommandTable() { return COMMANDS; }

// Linear search on the exact command word, so case matters and prefixes do not match: "Read" or
// "rea" gives nullptr. A match points into the static table, so the pointer stays valid for the
// whole run.
const CommandRow* FindCommand(std::string_view name) {
  for (const CommandRow& row : COMMANDS) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// When no row holds the command, this falls back to the first row (ports) rather than failing. A
// CliCommand missing from the table would therefore show up as ports.
const CommandRow& RowOf(CliCommand command) {
  for (const CommandRow& row : COMMANDS) {
    if (row.command == command) return row;
  }
  return COMMANDS[0];
}

// Goes through RowOf, so it shares its fallback: a command absent from the table is named "ports".
const char* CommandName(CliCommand command) { return RowOf(command).name; }

// Tells whether a command can end with this exit code. The receiver and port codes belong only to
// rows that talk to a receiver. The "different" code belongs only to verify, upgrade and bench.
// Every other code counts as possible for every command: info with EXIT_PORT gives false, info
// with EXIT_FILE gives true.
bool CommandReturns(const CommandRow& row, int exitCode) {
  switch (exitCode) {
    case EXIT_RECEIVER:
    case EXIT_PORT: return row.talksToReceiver;
    case EXIT_DIFFERENT:
      return row.command == CliCommand::Verify || row.command == CliCommand::Upgrade || row.command == CliCommand::Bench;
    default: return true;
  }
}

std::string CommandExitCodesHelp(const CommandRow& row) {
  // CommandReturns is passed in as the filter, so a command's help lists only the codes it can end
  // with. The lambda holds row by reference, so ExitCodesHelp must use it before this call
  // returns.
  return ExitCodesHelp([&row](int code) { return CommandReturns(row, code); }, row.talksToReceiver);
}

}  // namespace morvane
