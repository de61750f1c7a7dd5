// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "morvane_version.h"

namespace morvane {

namespace {

constexpr const char* PORT_HELP =
    "COM1 to COM4 or a device path (\\\\.\\COM12 on Windows); give it again for several receivers";
constexpr const char* COMMANDS[] = {"ports", "connect", "read", "verify", "upgrade", "info", "key", "history"};

CLI::Option* AddPorts(CLI::App& command, CliRequest& request) {
  return command.add_option("-p,--port", request.ports, PORT_HELP)->type_name("PORT");
}

// -q and --json are taken before the command and after it alike, and every command's help lists them.
void AddOutputFlags(CLI::App& command, bool& quiet, bool& json) {
  command.add_flag("-q,--quiet", quiet, "no progress; only failures (and the warning after an upgrade) on standard error");
  command.add_flag("--json", json, "one JSON object per line on standard output for each event and result");
}

// The service record's options, before the command and after it alike.
void AddRecordOptions(CLI::App& command, CliRequest& request) {
  command.add_option("--record", request.record, "append to this service record instead of the usual one")
      ->type_name("FILE");
  command.add_flag("--no-record", request.noRecord, "append nothing to the service record");
  command.add_option("--label", request.label,
                     "a label for the record's lines, e.g. a job number; {n} and {port} as in file names")
      ->type_name("TEXT");
}

void AddHistoryOptions(CLI::App& history, CliRequest& request) {
  history.add_option("RECORD", request.files, "the record to read, - for standard input (default: the service record)")
      ->expected(0, 1)->type_name("");
  history.add_option("-p,--port", request.history.ports, "lines of this port (as named, or its device)")
      ->type_name("PORT");
  history.add_option("--label", request.history.label, "lines whose label contains TEXT")->type_name("TEXT");
  history.add_option("--variant", request.history.variant, "lines of this software variant, 0 to 15")->type_name("N");
  history.add_option("--operation", request.history.operation,
                     "connect, read, verify, backup, upgrade or key")->type_name("NAME");
  history.add_flag("--failed", request.history.failed, "only operations that did not succeed");
  history.add_option("--since", request.history.since, "from this date or time (2026-12-01, 2026-12-01T14:00) or age (\"2 days\")")
      ->type_name("WHEN");
  history.add_option("--until", request.history.until, "up to this date, time or age")->type_name("WHEN");
  history.add_option("--sha256", request.history.sha256, "lines with this SHA-256 of the blocks")->type_name("HEX");
  history.add_option("--file", request.history.file, "lines of this file (its path, or its name alone)")
      ->type_name("FILE");
  history.add_flag("--check", request.history.check,
                   "check that every line carries the hash of the line before it: the record was not cut or edited");
}

// The help without the parser's own words: no "TEXT", "REQUIRED" or "Excludes:".
std::shared_ptr<CLI::Formatter> PlainHelp() {
  auto formatter = std::make_shared<CLI::Formatter>();
  for (const char* label : {"REQUIRED", "TEXT", "INT", "UINT", "Excludes", "Needs"}) formatter->label(label, "");
  formatter->column_width(26);
  return formatter;
}

bool Usage(std::ostream& err, int& exitCode, const std::string& sentence) {
  err << "morvane-cli: " << sentence << " (see morvane-cli --help)\n";
  exitCode = EXIT_USAGE;
  return false;
}

// What the parser leaves to us: the rules across options, in the program's words.
bool CheckRequest(const CliRequest& request, bool quiet, bool json, std::ostream& err, int& exitCode) {
  if (quiet && json) return Usage(err, exitCode, "--quiet excludes --json: give one of them.");
  const bool needsPorts = request.command != CliCommand::Ports && request.command != CliCommand::Info &&
                          request.command != CliCommand::History &&
                          !(request.command == CliCommand::Key && request.listKeys);
  if (needsPorts && request.ports.empty()) return Usage(err, exitCode, "--port is required: name the receiver's port with -p PORT.");
  if (request.command == CliCommand::Key && !request.listKeys && request.keys.empty()) {
    return Usage(err, exitCode, "KEY is required: name the keys to send (morvane-cli key --list shows them).");
  }
  if (request.delayMs > 60000) return Usage(err, exitCode, "--delay must be 0 to 60000 milliseconds.");
  return true;
}

}  // namespace

std::optional<CliRequest> ParseArguments(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err, int& exitCode) {
  CliRequest request;
  CLI::App app{"Reads, checks and upgrades the receiver's software over a serial line."};
  app.name("morvane-cli");
  app.formatter(PlainHelp());
  app.footer(ExitCodesHelp());
  app.set_version_flag("--version", std::string("morvane-cli ") + MORVANE_VERSION);
  app.require_subcommand(0, 1);
  app.fallthrough();
  bool quiet = false;
  bool json = false;
  AddOutputFlags(app, quiet, json);

  auto* ports = app.add_subcommand("ports", "list the serial ports, their Com numbers and whether they can be opened");
  auto* connect = app.add_subcommand("connect", "check that the receiver answers");
  AddPorts(*connect, request);

  auto* read = app.add_subcommand("read", "read the receiver's software into a ROM image file");
  read->add_option("FILE", request.files,
                   "the file to write, - for standard output; with several ports it contains {port} "
                   "(the port's name, / and other signs as _) or names a folder")
      ->required()->expected(1)->type_name("");
  AddPorts(*read, request);
  read->add_flag("-f,--force", request.force, "replace an existing file");

  auto* verify = app.add_subcommand("verify", "compare the receiver's software with a ROM image file");
  verify->add_option("FILE", request.files, "the ROM image file")->required()->expected(1)->type_name("");
  AddPorts(*verify, request);

  auto* upgrade = app.add_subcommand("upgrade", "write a ROM image file into the receiver");
  upgrade->add_option("FILE", request.files, "the ROM image file, - for standard input")
      ->required()->expected(1)->type_name("");
  AddPorts(*upgrade, request);
  upgrade->add_option("--backup", request.backup,
                      "first read the receiver's software into this file; no upgrade unless it was written")
      ->type_name("BACKUP");
  upgrade->add_flag("-f,--force", request.force, "replace an existing backup file");

  auto* info = app.add_subcommand("info", "describe ROM image files");
  info->add_option("FILE", request.files, "ROM image files")->required()->type_name("");

  auto* key = app.add_subcommand("key", "send remote-control keys");
  key->add_option("KEY", request.keys,
                  "key names (MENU, OK, CH_UP, 0 to 9, ...; --list shows them all) or codes 0x00 to 0x1F")
      ->type_name("");
  AddPorts(*key, request);
  key->add_option("--delay", request.delayMs, "milliseconds between two keys, 0 to 60000 (default 300)")
      ->type_name("MS");
  key->add_flag("--list", request.listKeys, "print the key names, one a line, and send nothing");

  auto* history = app.add_subcommand("history", "search the service record of every operation, newest last");
  AddHistoryOptions(*history, request);

  const std::pair<CLI::App*, CliCommand> commands[] = {
      {ports, CliCommand::Ports},     {connect, CliCommand::Connect}, {read, CliCommand::Read},
      {verify, CliCommand::Verify},   {upgrade, CliCommand::Upgrade}, {info, CliCommand::Info},
      {key, CliCommand::Key},         {history, CliCommand::History}};
  for (const auto& [sub, command] : commands) {
    sub->formatter(PlainHelp());
    sub->footer(ExitCodesHelp());
    AddOutputFlags(*sub, quiet, json);
    if (command != CliCommand::History) AddRecordOptions(*sub, request);
  }
  AddRecordOptions(app, request);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    exitCode = EXIT_OK;
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    exitCode = EXIT_OK;
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    // A first word that is no command: say so, not what the parser makes of it.
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.empty() || arg[0] == '-') continue;
      bool known = false;
      for (const char* name : COMMANDS) known = known || arg == name;
      if (!known) {
        Usage(err, exitCode, "unknown command '" + arg + "'.");
        return std::nullopt;
      }
      break;
    }
    err << "morvane-cli: " << e.what() << " (see morvane-cli --help)\n";
    exitCode = EXIT_USAGE;
    return std::nullopt;
  }

  bool chosen = false;
  for (const auto& [sub, command] : commands) {
    if (sub->parsed()) {
      request.command = command;
      chosen = true;
    }
  }
  if (!chosen) {
    // A bare morvane-cli: the usage, as a usage error.
    err << app.help();
    exitCode = EXIT_USAGE;
    return std::nullopt;
  }
  request.output = json ? OutputMode::Json : quiet ? OutputMode::Quiet : OutputMode::Normal;
  if (!CheckRequest(request, quiet, json, err, exitCode)) return std::nullopt;
  exitCode = EXIT_OK;
  return request;
}

}  // namespace morvane
