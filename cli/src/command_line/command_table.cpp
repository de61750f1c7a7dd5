// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_table.h"

#include <algorithm>
#include <iterator>

#include "catalogue/variants.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "command_line/command_options.h"

namespace morvane {

namespace {

// Each row gives a command's enum value, its name as typed, its help summary, the placeholder for
// its words, how many file words it takes, the help for those words, three flags, and the function
// that runs it. The History row clears all three flags, so no option whose takers rely on a flag
// reaches history; it gets its own rows instead. FindCommand and RowOf search this array in order,
// and RowOf falls back to its first row.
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

// The span covers the whole array, so callers see the commands in the order listed above.
std::span<const CommandRow> CommandTable() { return COMMANDS; }

// The match is exact and case-sensitive: "Read" or "conect" give nullptr, and the caller must
// handle an unknown command.
const CommandRow* FindCommand(std::string_view name) {
  for (const CommandRow& row : COMMANDS) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// A value not in the table yields the first row (ports) rather than failing, so callers always get
// a row they can use.
const CommandRow& RowOf(CliCommand command) {
  for (const CommandRow& row : COMMANDS) {
    if (row.command == command) return row;
  }
  return COMMANDS[0];
}

// The name comes from the table row.
const char* CommandName(CliCommand command) { return RowOf(command).name; }

// Filters the exit codes a command's help lists. Receiver and port codes apply only to rows that
// talk to a receiver. EXIT_DIFFERENT applies only to verify, upgrade and bench: for example Verify
// gives true and Read gives false. Every other code is allowed for every command.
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
  // The same filter is handed to ExitCodesHelp, along with whether the command talks to a
  // receiver.
  return ExitCodesHelp([&row](int code) { return CommandReturns(row, code); }, row.talksToReceiver);
}

namespace {

// Where each option puts its words.
bool& Quiet(ParsedWords& w) { return w.quiet; }
// Each accessor below is stored in an OPTIONS row and returns the field that option's words fill
// in a ParsedWords.
bool& Json(ParsedWords& w) { return w.json; }
std::string& Wait(ParsedWords& w) { return w.wait; }
std::optional<std::string>& Count(ParsedWords& w) { return w.count; }
std::optional<std::string>& Delay(ParsedWords& w) { return w.delay; }
// Receiver commands' -p fills request.ports, while history's -p fills history.ports via
// HistoryPorts. The same spelling lands in different fields depending on the command.
std::vector<std::string>& ReceiverPorts(ParsedWords& w) { return w.request.ports; }
// History's optional RECORD word is also stored through Files, so request.files carries either
// image files or the record to read.
std::vector<std::string>& Files(ParsedWords& w) { return w.request.files; }
std::vector<std::string>& Keys(ParsedWords& w) { return w.request.keys; }
std::vector<std::string>& Job(ParsedWords& w) { return w.request.job; }
// Both --record rows write here: the one for recording commands and history's own. The field means
// "which record" in either case.
std::optional<std::string>& Record(ParsedWords& w) { return w.request.record; }
bool& NoRecord(ParsedWords& w) { return w.request.noRecord; }
std::string& Label(ParsedWords& w) { return w.request.label; }
bool& Probe(ParsedWords& w) { return w.request.probe; }
bool& Force(ParsedWords& w) { return w.request.force; }
std::optional<std::string>& Backup(ParsedWords& w) { return w.request.backup; }
bool& IgnoreSize(ParsedWords& w) { return w.request.ignoreSize; }
// The upgrade --verify flag is stored in request.verify; the accessor name keeps it apart from the
// verify command.
bool& ReadBack(ParsedWords& w) { return w.request.verify; }
std::optional<std::string>& RebootDelay(ParsedWords& w) { return w.request.rebootDelay; }
bool& ListKeys(ParsedWords& w) { return w.request.listKeys; }
std::vector<std::string>& HistoryPorts(ParsedWords& w) { return w.request.history.ports; }
std::optional<std::string>& HistoryLabel(ParsedWords& w) { return w.request.history.label; }
std::optional<std::string>& HistoryVariant(ParsedWords& w) { return w.request.history.variant; }
std::optional<std::string>& HistoryOperation(ParsedWords& w) { return w.request.history.operation; }
bool& HistoryFailed(ParsedWords& w) { return w.request.history.failed; }
std::optional<std::string>& HistorySince(ParsedWords& w) { return w.request.history.since; }
std::optional<std::string>& HistoryUntil(ParsedWords& w) { return w.request.history.until; }
std::optional<std::string>& HistorySha256(ParsedWords& w) { return w.request.history.sha256; }
std::optional<std::string>& HistoryFile(ParsedWords& w) { return w.request.history.file; }
bool& HistoryCheck(ParsedWords& w) { return w.request.history.check; }

using enum OptionKind;
using enum CliCommand;

// EVERYWHERE options are taken before any command and by every command. RECORDED options are taken
// before any command and by commands whose row allows record options, as OptionTakenBy checks.
constexpr unsigned EVERYWHERE = PROGRAM | EVERY_COMMAND;
constexpr unsigned RECORDED = PROGRAM | RECORD_COMMANDS;

// history --variant's help and message name the variants' range in words.
static_assert(VARIANT_COUNT == 16, "say the new range (0 to VARIANT_COUNT - 1) in history --variant's help");

// Each row gives the option's spellings, its value name, its help, the message shown when its
// value is missing, its kind, the groups that take it, the command it belongs to, and the accessor
// that stores it. The command field is consulted only for ONE_COMMAND rows; other rows carry Ports
// there. Spellings such as -p, -f, --label, --record and FILE appear in several rows, and
// OptionTakenBy decides which row applies to a given command. The last row passes an extra
// trailing true.
const OptionRow OPTIONS[] = {
    {"-h,--help", "", "Print this help message and exit", "", HelpFlag, EVERYWHERE, Ports, {}},
    {"--version", "", "Display program version information and exit", "", VersionFlag, PROGRAM, Ports, {}},
    // One value a -p: "-p COM1 MENU" leaves MENU to the command.
    {"-p,--port", "PORT",
     "COM1 to COM4, a device path (\\\\.\\COM12 on Windows) or a USB adapter's /dev/serial/by-id name; one port "
     "each; give -p again for several receivers",
     "a PORT right after it: COM1 to COM4 or a device path", EachValue, RECEIVER_COMMANDS, Ports, ReceiverPorts},
    {"--wait", "SECONDS",
     "wait for the receiver to answer (checked about once a second; the port may appear later) for SECONDS, or "
     "until it does",
     "", OptionalValue, WAITING_COMMANDS, Ports, Wait},

    {"--probe", "",
     "send the connection check to each free port and mark those where a receiver answered (ports another "
     "program holds are not opened)",
     "", Flag, ONE_COMMAND, Ports, Probe},

    {"FILE", "",
     "the file to write, - for standard output; with several ports it contains {port} (the port's name, / and "
     "other signs as _) or names a folder",
     "", Words, ONE_COMMAND, Read, Files},
    {"-f,--force", "", "replace an existing file", "", Flag, ONE_COMMAND, Read, Force},

    {"FILE", "", "the ROM image file", "", Words, ONE_COMMAND, Verify, Files},

    {"FILE", "", "the ROM image file, - for standard input", "", Words, ONE_COMMAND, Upgrade, Files},
    {"--backup", "BACKUP", "first read the receiver's software into this file; no upgrade unless it was written",
     "the BACKUP file right after it", Value, ONE_COMMAND, Upgrade, Backup},
    {"-f,--force", "", "replace an existing backup file (and nothing else)", "", Flag, ONE_COMMAND, Upgrade, Force},
    {"--ignore-size", "", "send an image that holds more than its signature names: only the named blocks go", "",
     Flag, ONE_COMMAND, Upgrade, IgnoreSize},
    {"--verify", "",
     "after the last block, wait for the receiver to save and restart, read it back and compare it with FILE "
     "block by block",
     "", Flag, ONE_COMMAND, Upgrade, ReadBack},
    {"--reboot-delay", "SECONDS",
     "with --verify: seconds to send nothing while the receiver saves and restarts, 0 to 600 (default 20)",
     "a number of seconds right after it, 0 to 600", Value, ONE_COMMAND, Upgrade, RebootDelay},

    {"FILE", "", "ROM image files", "", Words, ONE_COMMAND, Info, Files},

    {"KEY", "", "key names (MENU, OK, CH_UP, 0 to 9, ...; --list shows them all) or codes 0x00 to 0x1F", "", Words,
     ONE_COMMAND, Key, Keys},
    {"--delay", "MS", "milliseconds between two keys, 0 to 60000 (default 300)",
     "a number of milliseconds right after it, 0 to 60000", Value, ONE_COMMAND, Key, Delay},
    {"--list", "", "print the key names, one a line, and send nothing", "", Flag, ONE_COMMAND, Key, ListKeys},

    {"RECORD", "", "the record to read, - for standard input (default: the service record)", "", OptionalWord,
     ONE_COMMAND, History, Files},
    {"-p,--port", "PORT", "lines of this port (as named, or its device)",
     "a PORT right after it: COM1 to COM4 or a device path", Value, ONE_COMMAND, History, HistoryPorts},
    {"--label", "LABEL", "lines whose label contains LABEL", "the LABEL right after it", Value, ONE_COMMAND, History,
     HistoryLabel},
    {"--variant", "N", "lines of this software variant, 0 to 15", "a variant number right after it, 0 to 15", Value,
     ONE_COMMAND, History, HistoryVariant},
    {"--operation", "NAME", "connect, identify, read, verify, backup, upgrade or key",
     "an operation's name right after it", Value, ONE_COMMAND, History, HistoryOperation},
    {"--failed", "", "only operations that did not succeed", "", Flag, ONE_COMMAND, History, HistoryFailed},
    {"--since", "WHEN", "from this date or time (2026-12-01, 2026-12-01T14:00) or age (\"2 days\")",
     "a date, time or age right after it", Value, ONE_COMMAND, History, HistorySince},
    {"--until", "WHEN", "up to this date, time or age", "a date, time or age right after it", Value, ONE_COMMAND,
     History, HistoryUntil},
    {"--sha256", "HEX", "lines with this SHA-256 of the blocks, or its first 8 or more hex digits",
     "a SHA-256 in hex right after it", Value, ONE_COMMAND, History, HistorySha256},
    {"--file", "FILE", "lines of this file (its path, or its name alone)", "a FILE right after it", Value,
     ONE_COMMAND, History, HistoryFile},
    {"--check", "", "check that every line carries the hash of the line before it: the record was not cut or edited",
     "", Flag, ONE_COMMAND, History, HistoryCheck},

    {"--count", "N", "units each port takes before it ends, 1 or more (default: no end)",
     "a number of units right after it", Value, ONE_COMMAND, Bench, Count},
    {"JOB", "",
     "after --: the command line of the job (connect, identify, read, verify, upgrade or key, without -p); {n} and "
     "{time} join {port} in its file names",
     "", Words, ONE_COMMAND, Bench, Job},

    {"-q,--quiet", "", "no progress; only failures (and the warning after an upgrade) on standard error", "", Flag,
     EVERYWHERE, Ports, Quiet},
    {"--json", "", "one JSON object per line on standard output for each event and result", "", Flag, EVERYWHERE,
     Ports, Json},
    {"--record", "FILE", "append to this service record instead of the usual one", "the record FILE right after it",
     Value, RECORDED, Ports, Record},
    {"--no-record", "", "append nothing to the service record", "", Flag, RECORDED, Ports, NoRecord},
    {"--label", "LABEL", "a label for the record's lines, e.g. a job number; {n} and {port} as in file names",
     "the LABEL right after it", Value, RECORDED, Ports, Label},
    // history reads the record --record names.
    {"--record", "FILE", "the record to read", "the record FILE right after it", Value, ONE_COMMAND, History, Record,
     true},
};

}  // namespace

// The span covers every option row, in the order written.
std::span<const OptionRow> OptionTable() { return OPTIONS; }

// A null command means the words before any command, where only PROGRAM options are taken.
// Otherwise any one matching group is enough. For example, the read -f row (ONE_COMMAND, Read) is
// taken only when command->command is Read. A WAITING_COMMANDS row needs the command's waits flag.
bool OptionTakenBy(const OptionRow& option, const CommandRow* command) {
  if (command == nullptr) return (option.takers & PROGRAM) != 0;
  return (option.takers & EVERY_COMMAND) != 0 ||
         ((option.takers & RECEIVER_COMMANDS) != 0 && command->talksToReceiver) ||
         ((option.takers & WAITING_COMMANDS) != 0 && command->waits) ||
         ((option.takers & RECORD_COMMANDS) != 0 && command->recordOptions) ||
         ((option.takers & ONE_COMMAND) != 0 && option.command == command->command);
}

// Splits the spellings at commas. "-p,--port" (9 characters) finds a comma at 2 and yields "-p",
// then restarts at 3, finds none, uses the size, yields "--port" and stops at 10. Rows such as
// "FILE", "KEY" or "JOB" do not start with '-' and give no names.
std::vector<std::string> OptionNames(const OptionRow& option) {
  std::vector<std::string> names;
  const std::string all = option.names;
  if (all.empty() || all[0] != '-') return names;
  // The loop runs while at <= size, so a trailing comma would add an empty name.
  for (std::size_t at = 0; at <= all.size();) {
    const std::size_t comma = std::min(all.find(',', at), all.size());
    names.push_back(all.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

}  // namespace morvane
