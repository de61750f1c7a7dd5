#include "cli/arguments.h"

#include <CLI/CLI.hpp>

#include "cli/exit_codes.h"
#include "morvane_version.h"

namespace {

constexpr const char* PORT_HELP =
    "COM1 to COM4 or a device path (\\\\.\\COM12 on Windows); give it again for several receivers";

CLI::Option* AddPorts(CLI::App& command, CliRequest& request) {
  return command.add_option("-p,--port", request.ports, PORT_HELP)->required()->type_name("PORT");
}

}  // namespace

std::optional<CliRequest> ParseArguments(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err, int& exitCode) {
  CliRequest request;
  CLI::App app{"Reads, checks and upgrades the receiver's software over a serial line."};
  app.name("morvane-cli");
  app.footer(EXIT_CODES_HELP);
  app.set_version_flag("--version", std::string("morvane-cli ") + MORVANE_VERSION);
  app.require_subcommand(1);
  app.fallthrough();
  bool quiet = false;
  bool json = false;
  auto* quietFlag = app.add_flag("-q,--quiet", quiet, "no progress; only failures on standard error");
  app.add_flag("--json", json, "one JSON object per line on standard output for each event and result")
      ->excludes(quietFlag);

  auto* ports = app.add_subcommand("ports", "list the serial ports, their Com numbers and whether they can be opened");
  auto* connect = app.add_subcommand("connect", "check that the receiver answers");
  AddPorts(*connect, request);

  auto* read = app.add_subcommand("read", "read the receiver's software into a ROM image file");
  read->add_option("FILE", request.files,
                   "the file to write; with several ports it contains {port} or names a folder")
      ->required()->expected(1);
  AddPorts(*read, request);
  read->add_flag("-f,--force", request.force, "replace an existing file");

  auto* verify = app.add_subcommand("verify", "compare the receiver's software with a ROM image file");
  verify->add_option("FILE", request.files, "the ROM image file")->required()->expected(1);
  AddPorts(*verify, request);

  auto* upgrade = app.add_subcommand("upgrade", "write a ROM image file into the receiver");
  upgrade->add_option("FILE", request.files, "the ROM image file")->required()->expected(1);
  AddPorts(*upgrade, request);
  upgrade->add_option("--backup", request.backup,
                      "first read the receiver's software into this file; no upgrade unless it was written")
      ->type_name("BACKUP");
  upgrade->add_flag("-f,--force", request.force, "replace an existing backup file");

  auto* info = app.add_subcommand("info", "describe ROM image files");
  info->add_option("FILE", request.files, "ROM image files")->required();

  auto* key = app.add_subcommand("key", "send remote-control keys");
  key->add_option("KEY", request.keys, "key names (MENU, OK, CH_UP, 0 to 9, ...) or codes 0x00 to 0x1F")->required();
  AddPorts(*key, request);
  key->add_option("--delay", request.delayMs, "milliseconds between two keys (default 300)")
      ->type_name("MS")->check(CLI::Range(0, 60000));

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
    err << "morvane-cli: " << e.what() << " (see morvane-cli --help)\n";
    exitCode = EXIT_USAGE;
    return std::nullopt;
  }

  request.output = json ? OutputMode::Json : quiet ? OutputMode::Quiet : OutputMode::Normal;
  const std::pair<CLI::App*, CliCommand> commands[] = {
      {ports, CliCommand::Ports},     {connect, CliCommand::Connect}, {read, CliCommand::Read},
      {verify, CliCommand::Verify},   {upgrade, CliCommand::Upgrade}, {info, CliCommand::Info},
      {key, CliCommand::Key}};
  for (const auto& [sub, command] : commands) {
    if (sub->parsed()) request.command = command;
  }
  exitCode = EXIT_OK;
  return request;
}
