// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_table.h"

#include <iterator>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "command_options.h"

namespace morvane {

void AddReceiverOptions(CommandOptions& o) {
  // One value a -p: "-p COM1 MENU" leaves MENU to the command.
  o.Value("-p,--port", o.Request().ports,
          "COM1 to COM4, a device path (\\\\.\\COM12 on Windows) or a USB adapter's /dev/serial/by-id name; one port "
          "each; give -p again for several receivers",
          "PORT", "a PORT right after it: COM1 to COM4 or a device path")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void AddWaitOption(CommandOptions& o) {
  o.OptionalValue("--wait", o.Words().wait,
                  "wait for the receiver to answer (checked about once a second; the port may appear "
                  "later) for SECONDS, or until it does")
      ->option_text("[=SECONDS]");
}

void AddOutputOptions(CommandOptions& o) {
  o.Flag("-q,--quiet", o.Words().quiet, "no progress; only failures (and the warning after an upgrade) on standard error");
  o.Flag("--json", o.Words().json, "one JSON object per line on standard output for each event and result");
}

void AddRecordOptions(CommandOptions& o) {
  o.Value("--record", o.Request().record, "append to this service record instead of the usual one", "FILE",
          "the record FILE right after it");
  o.Flag("--no-record", o.Request().noRecord, "append nothing to the service record");
  o.Value("--label", o.Request().label,
          "a label for the record's lines, e.g. a job number; {n} and {port} as in file names", "LABEL",
          "the LABEL right after it");
}

namespace {

void NoOptions(CommandOptions&) {}

void BenchOptions(CommandOptions& o) {
  o.Value("--count", o.Words().count, "units each port takes before it ends, 1 or more (default: no end)", "N",
          "a number of units right after it");
  o.Positional("JOB", o.Request().job,
               "after --: the command line of the job (connect, identify, read, verify, upgrade or key, "
               "without -p); {n} and {time} join {port} in its file names");
}

void PortsOptions(CommandOptions& o) {
  o.Flag("--probe", o.Request().probe,
         "send the connection check to each free port and mark those where a receiver answered "
         "(ports another program holds are not opened)");
}

void ReadOptions(CommandOptions& o) {
  o.Positional("FILE", o.Request().files,
               "the file to write, - for standard output; with several ports it contains {port} "
               "(the port's name, / and other signs as _) or names a folder");
  o.Flag("-f,--force", o.Request().force, "replace an existing file");
}

void VerifyOptions(CommandOptions& o) { o.Positional("FILE", o.Request().files, "the ROM image file"); }

void UpgradeOptions(CommandOptions& o) {
  o.Positional("FILE", o.Request().files, "the ROM image file, - for standard input");
  o.Value("--backup", o.Request().backup,
          "first read the receiver's software into this file; no upgrade unless it was written", "BACKUP",
          "the BACKUP file right after it");
  o.Flag("-f,--force", o.Request().force, "replace an existing backup file (and nothing else)");
  o.Flag("--ignore-size", o.Request().ignoreSize,
         "send an image that holds more than its signature names: only the named blocks go");
  o.Flag("--verify", o.Request().verify,
         "after the last block, wait for the receiver to save and restart, read it back and compare it "
         "with FILE block by block");
  o.Value("--reboot-delay", o.Request().rebootDelay,
          "with --verify: seconds to send nothing while the receiver saves and restarts, 0 to 600 (default 20)",
          "SECONDS", "a number of seconds right after it, 0 to 600");
}

void InfoOptions(CommandOptions& o) { o.Positional("FILE", o.Request().files, "ROM image files"); }

void KeyOptions(CommandOptions& o) {
  o.Positional("KEY", o.Request().keys,
               "key names (MENU, OK, CH_UP, 0 to 9, ...; --list shows them all) or codes 0x00 to 0x1F");
  o.Value("--delay", o.Words().delay, "milliseconds between two keys, 0 to 60000 (default 300)", "MS",
          "a number of milliseconds right after it, 0 to 60000");
  o.Flag("--list", o.Request().listKeys, "print the key names, one a line, and send nothing");
}

void HistoryOptions(CommandOptions& o) {
  auto& h = o.Request().history;
  o.Positional("RECORD", o.Request().files, "the record to read, - for standard input (default: the service record)")
      ->expected(0, 1);
  o.Value("-p,--port", h.ports, "lines of this port (as named, or its device)", "PORT",
          "a PORT right after it: COM1 to COM4 or a device path");
  o.Value("--label", h.label, "lines whose label contains LABEL", "LABEL", "the LABEL right after it");
  o.Value("--variant", h.variant, "lines of this software variant, 0 to 15", "N",
          "a variant number right after it, 0 to 15");
  o.Value("--operation", h.operation, "connect, identify, read, verify, backup, upgrade or key", "NAME",
          "an operation's name right after it");
  o.Flag("--failed", h.failed, "only operations that did not succeed");
  o.Value("--since", h.since, "from this date or time (2026-12-01, 2026-12-01T14:00) or age (\"2 days\")", "WHEN",
          "a date, time or age right after it");
  o.Value("--until", h.until, "up to this date, time or age", "WHEN", "a date, time or age right after it");
  o.Value("--sha256", h.sha256, "lines with this SHA-256 of the blocks, or its first 8 or more hex digits", "HEX",
          "a SHA-256 in hex right after it");
  o.Value("--file", h.file, "lines of this file (its path, or its name alone)", "FILE", "a FILE right after it");
  o.Flag("--check", h.check,
         "check that every line carries the hash of the line before it: the record was not cut or edited");
}

constexpr CommandRow COMMANDS[] = {
    {CliCommand::Ports, "ports", "list the serial ports, their Com numbers and whether they can be opened", "",
     FileWords::None, "", false, false, true, PortsOptions, RunPorts},
    {CliCommand::Connect, "connect", "check that the receiver answers", "", FileWords::None, "", true, true, true,
     NoOptions, RunConnect},
    {CliCommand::Identify, "identify",
     "name the receiver's software variant, family, flash and size; nothing is read or written", "",
     FileWords::None, "", true, true, true, NoOptions, RunIdentify},
    {CliCommand::Read, "read", "read the receiver's software into a ROM image file", "FILE", FileWords::One,
     "the file to write, or - for standard output", true, true, true, ReadOptions, RunRead},
    {CliCommand::Verify, "verify", "compare the receiver's software with a ROM image file", "FILE", FileWords::One,
     "the ROM image file to compare with", true, true, true, VerifyOptions, RunVerify},
    {CliCommand::Upgrade, "upgrade", "write a ROM image file into the receiver", "FILE", FileWords::One,
     "the ROM image file, or - for standard input", true, true, true, UpgradeOptions, RunUpgrade},
    {CliCommand::Info, "info", "describe ROM image files", "FILE...", FileWords::AtLeastOne,
     "the ROM image files to describe", false, false, true, InfoOptions, RunInfo},
    {CliCommand::Key, "key", "send remote-control keys; the result says sent (keys are not acknowledged)", "KEY...",
     FileWords::None, "", true, true, true, KeyOptions, RunKey},
    {CliCommand::History, "history", "search the service record of every operation, newest last", "[RECORD]",
     FileWords::None, "", false, false, false, HistoryOptions, RunHistory},
    {CliCommand::Bench, "bench",
     "run a job on each port for every receiver that comes, one after another, until --count or Ctrl-C", "-- JOB...",
     FileWords::None, "", true, false, true, BenchOptions, RunBench},
};

}  // namespace

std::span<const CommandRow> CommandTable() { return COMMANDS; }

const CommandRow* FindCommand(std::string_view name) {
  for (const CommandRow& row : COMMANDS) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

const CommandRow& RowOf(CliCommand command) {
  for (const CommandRow& row : COMMANDS) {
    if (row.command == command) return row;
  }
  return COMMANDS[0];
}

const char* CommandName(CliCommand command) { return RowOf(command).name; }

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
  return ExitCodesHelp([&row](int code) { return CommandReturns(row, code); }, row.talksToReceiver);
}

}  // namespace morvane
