// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "cli/exit_codes.h"
#include "cli/port_target.h"
#include "morvane_version.h"

namespace morvane {

namespace {

constexpr const char* PORT_HELP =
    "COM1 to COM4 or a device path (\\\\.\\COM12 on Windows); one port each; give -p again for several receivers";
// The order must match CliCommand's, since CheckRequest turns a command back into its name by
// indexing this array with the enum's value (Ports is 0, Bench is 9).
constexpr const char* COMMANDS[] = {"ports", "connect", "identify", "read", "verify", "upgrade", "info", "key", "history", "bench"};

// The options that take a value, and what the value is, for the message when it is missing.
struct ValueOption {
  const char* shortName;  // "" when there is none
  const char* longName;
  // Completes the message "X needs ...": for example "-p needs a PORT right after it: COM1 to COM4
  // or a device path."
  const char* value;
};
// MisplacedOrMissing reads this table before the parser runs, and each option in it swallows the
// following word as its value. So in "-p read", "read" is taken as a port and not as the command.
// --wait is not listed here because its seconds go after an equals sign.
constexpr ValueOption VALUE_OPTIONS[] = {
    {"-p", "--port", "a PORT right after it: COM1 to COM4 or a device path"},
    {"", "--backup", "the BACKUP file right after it"},
    {"", "--delay", "a number of milliseconds right after it, 0 to 60000"},
    {"", "--record", "the record FILE right after it"},
    {"", "--label", "the label TEXT right after it"},
    {"", "--variant", "a variant number right after it, 0 to 15"},
    {"", "--operation", "an operation's name right after it"},
    {"", "--since", "a date, time or age right after it"},
    {"", "--until", "a date, time or age right after it"},
    {"", "--sha256", "a SHA-256 in hex right after it"},
    {"", "--file", "a FILE right after it"},
    {"", "--count", "a number of units right after it"},
};

// One value a -p: "-p COM1 MENU" leaves MENU to the command.
CLI::Option* AddPorts(CLI::App& command, CliRequest& request) {
  // allow_extra_args(false) limits each -p to one word, and TakeAll keeps every -p given, in
  // order, in request.ports.
  return command.add_option("-p,--port", request.ports, PORT_HELP)
      ->type_name("PORT")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// -q and --json are taken before the command and after it alike, and every command's help lists them.
void AddOutputFlags(CLI::App& command, bool& quiet, bool& json) {
  command.add_flag("-q,--quiet", quiet, "no progress; only failures (and the warning after an upgrade) on standard error");
  command.add_flag("--json", json, "one JSON object per line on standard output for each event and result");
}

// FILE and KEY take every word the options leave, so that the program can
// count them and say what is wrong; the usage line says how many it wants.
class CountedPositionals : public CLI::Formatter {
 public:
  // An empty usage keeps the parser's own text, as PlainHelp's default argument does for the
  // top-level app.
  explicit CountedPositionals(std::string usage) : positional(std::move(usage)) {}
  // Whenever a usage text was given, it is returned for every option the formatter asks about, in
  // place of the parser's own text.
  std::string make_option_usage(const CLI::Option* option) const override {
    return positional.empty() ? CLI::Formatter::make_option_usage(option) : positional;
  }

 private:
  std::string positional;
};

// The service record's options, before the command and after it alike.
void AddRecordOptions(CLI::App& command, CliRequest& request) {
  // These same fields are bound again on every command except history, so a record option works
  // before the command and after it.
  command.add_option("--record", request.record, "append to this service record instead of the usual one")
      ->type_name("FILE");
  command.add_flag("--no-record", request.noRecord, "append nothing to the service record");
  command.add_option("--label", request.label,
                     "a label for the record's lines, e.g. a job number; {n} and {port} as in file names")
      ->type_name("TEXT");
}

void AddHistoryOptions(CLI::App& history, CliRequest& request) {
  // expected(0, 1) allows at most one RECORD. Leaving files empty means the default service
  // record.
  history.add_option("RECORD", request.files, "the record to read, - for standard input (default: the service record)")
      ->expected(0, 1)->type_name("");
  history.add_option("-p,--port", request.history.ports, "lines of this port (as named, or its device)")
      ->type_name("PORT");
  history.add_option("--label", request.history.label, "lines whose label contains TEXT")->type_name("TEXT");
  history.add_option("--variant", request.history.variant, "lines of this software variant, 0 to 15")->type_name("N");
  history.add_option("--operation", request.history.operation,
                     "connect, identify, read, verify, backup, upgrade or key")->type_name("NAME");
  history.add_flag("--failed", request.history.failed, "only operations that did not succeed");
  // Kept as typed in the query. Turning it into a time is not done here.
  history.add_option("--since", request.history.since, "from this date or time (2026-12-01, 2026-12-01T14:00) or age (\"2 days\")")
      ->type_name("WHEN");
  history.add_option("--until", request.history.until, "up to this date, time or age")->type_name("WHEN");
  history.add_option("--sha256", request.history.sha256, "lines with this SHA-256 of the blocks")->type_name("HEX");
  history.add_option("--file", request.history.file, "lines of this file (its path, or its name alone)")
      ->type_name("FILE");
  // With --check, history only verifies that the record's lines are chained by their hashes.
  history.add_flag("--check", request.history.check,
                   "check that every line carries the hash of the line before it: the record was not cut or edited");
}

// The help without the parser's own words: no "TEXT", "REQUIRED" or "Excludes:".
std::shared_ptr<CLI::Formatter> PlainHelp(const char* positional = "") {
  auto formatter = std::make_shared<CountedPositionals>(positional);
  // Blanking these labels removes the parser's type words and requirement notes from each help
  // line.
  for (const char* label : {"REQUIRED", "TEXT", "INT", "UINT", "Excludes", "Needs"}) formatter->label(label, "");
  formatter->column_width(26);
  return formatter;
}

// One sentence, and where the help for it is.
bool Usage(std::ostream& err, int& exitCode, const std::string& sentence, const std::string& command = "") {
  // Always returns false, so that a bool check can end with "return Usage(...)". With command
  // "read", the line reads "morvane-cli: SENTENCE (see morvane-cli read --help)", and the exit
  // code becomes EXIT_USAGE.
  err << "morvane-cli: " << sentence << " (see morvane-cli " << (command.empty() ? "" : command + " ") << "--help)\n";
  exitCode = EXIT_USAGE;
  return false;
}

bool IsCommand(const std::string& word) {
  for (const char* name : COMMANDS) {
    if (word == name) return true;
  }
  return false;
}

// An argument that looks like an option; "-" (a standard stream) and "-5" do not.
bool LooksLikeOption(const std::string& arg) {
  // For example, "-" is false because its size is 1, "-5" is false because its second character is
  // a digit, and "--json" is true.
  return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

// Matches whole words only, so "--port=COM1" is not found here; its value is inside the word, so
// nothing is swallowed after it.
const ValueOption* ValueOptionNamed(const std::string& arg) {
  for (const ValueOption& option : VALUE_OPTIONS) {
    if (arg == option.longName || (option.shortName[0] != '\0' && arg == option.shortName)) return &option;
  }
  return nullptr;
}

bool IsPortOption(const std::string& arg) {
  // Covers "-p", "--port", "--port=X" and a value stuck to the short name such as "-pCOM1".
  return arg == "-p" || arg == "--port" || arg.rfind("--port=", 0) == 0 || (arg.size() > 2 && arg.rfind("-p", 0) == 0);
}

// An option of a command, given where only -q, --json, --help and --version go.
std::optional<std::string> CommandOption(const std::string& arg) {
  // Every form of the port option is reported as "-p", so the message shows a single name for it.
  if (IsPortOption(arg)) return "-p";
  // Only the name before '=' is compared, so "--delay=5" is found as "--delay".
  const std::string name = arg.substr(0, arg.find('='));
  for (const char* option : {"-f", "--force", "--backup", "--ignore-size", "--delay", "--list", "--wait", "--count"}) {
    if (name == option) return name;
  }
  return std::nullopt;
}

// --wait's SECONDS as typed: a whole or decimal number, up to a day.
std::optional<double> ParseSeconds(const std::string& text) {
  // Accepts digits with at most one dot, for example "1.5", "5." or ".5", and rejects "1.2.3", "."
  // and anything over 9 characters. Every string that gets past this check holds a digit, so
  // std::stod does not throw on it.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".") {
    return std::nullopt;
  }
  const double seconds = std::stod(text);
  // For example, "90000" is refused because it is more than a day.
  if (seconds > 86400) return std::nullopt;
  return seconds;
}

// --wait on each command that talks to a receiver; "--wait" alone (which the
// parser gives as "true") waits without a limit.
constexpr const char* WAIT_FOREVER = "true";
void AddWait(CLI::App& command, std::string& wait) {
  // The flag writes into a string. Plain "--wait" yields "true" and "--wait=5" yields "5", and
  // CheckRequest turns that text into request.wait.
  command.add_flag("--wait", wait,
                   "[=SECONDS] wait for the receiver to answer (checked about once a second; the port may appear "
                   "later) for SECONDS, or until it does")
      ->type_name("");
}

// What the parser would get wrong or say in its own words, found in the
// words as typed: a -p before the command, an option whose value is missing.
std::optional<std::string> MisplacedOrMissing(int argc, const char* const* argv) {
  // Holds the first word that names a command. Until it is set, options are checked for being
  // given before the command.
  std::string command;
  std::optional<std::string> beforeCommand;  // a command's option, given before it
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The words after "--" are bench's job, so none of them is checked here.
    if (arg == "--") break;
    if (const ValueOption* option = ValueOptionNamed(arg)) {
      // The value is missing when the option is the last word or the next word looks like an
      // option. "-p -q" reports that -p needs a PORT, but "-p -" does not.
      const bool missing = i + 1 >= argc || LooksLikeOption(argv[i + 1]);
      if (missing) return arg + " needs " + option->value + ".";
      // Only the first command option seen before the command word is kept. The ++i that follows
      // skips its value, so that value cannot be taken as the command.
      if (command.empty() && !beforeCommand) beforeCommand = CommandOption(arg);
      ++i;
      continue;
    }
    // "--wait 5" would leave "5" as a stray word, because the parser takes the seconds only after
    // '='. Saying so here gives a clearer message.
    if (arg == "--wait" && i + 1 < argc && ParseSeconds(argv[i + 1])) {
      return std::string("--wait takes its seconds after an equals sign: --wait=") + argv[i + 1] + ".";
    }
    // A flag given a value, such as "--json=1", gives "--json takes no value."
    if (const std::size_t equals = arg.find('='); LooksLikeOption(arg) && equals != std::string::npos) {
      const std::string name = arg.substr(0, equals);
      for (const char* flag : {"-q", "--quiet", "--json", "-f", "--force", "--ignore-size", "--list", "--no-record",
                               "--failed", "--check"}) {
        if (name == flag) return name + " takes no value.";
      }
    }
    if (command.empty() && !beforeCommand) beforeCommand = CommandOption(arg);
    // The first word that is not an option must be a command. Any other word found there is
    // reported as unknown before the parser sees it.
    if (command.empty() && !LooksLikeOption(arg)) {
      if (!IsCommand(arg)) return "unknown command '" + arg + "'.";
      command = arg;
    }
  }
  // The missing-value checks inside the loop run first, so they win over this message. For
  // example, "-p COM1 read x" gives "-p goes after the command: morvane-cli read ... -p PORT."
  if (beforeCommand) {
    const std::string example = *beforeCommand == "-p"         ? "-p PORT"
                                : *beforeCommand == "--backup" ? "--backup BACKUP"
                                : *beforeCommand == "--delay"  ? "--delay MS"
                                                               : *beforeCommand;
    return *beforeCommand + " goes after the command: morvane-cli " +
           (command.empty() ? std::string("COMMAND") : command) + " ... " + example + ".";
  }
  return std::nullopt;
}

// A word nobody took, in the program's words.
std::string Leftover(const std::string& arg, const std::string& command) {
  // The first word that nobody took is put into a sentence; only that one word is reported.
  if (LooksLikeOption(arg)) {
    // ports and info have no -p option, so a -p given to them is left over.
    if (IsPortOption(arg) && (command == "ports" || command == "info")) return command + " takes no port.";
    if (command.empty()) return "unknown option '" + arg + "'.";
    return "unknown option '" + arg + "' for " + command + ".";
  }
  if (command.empty()) return "unknown command '" + arg + "'.";
  // A stray word that resolves as a port, as in "connect COM1", gives "a port goes after -p:
  // morvane-cli connect ... -p COM1."
  if (ResolvePort(arg)) return "a port goes after -p: morvane-cli " + command + " ... -p " + arg + ".";
  return command + " takes no argument '" + arg + "'.";
}

// "a.bin, b.bin"
std::string Listed(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// A FILE too many that names a port was meant as one: "-p A B" gives one value a -p.
std::string PortHint(const std::vector<std::string>& words) {
  // Starts at the second word because the first is taken as the FILE. For example, with files
  // {"out.bin", "COM2"}, the hint is "-p COM2".
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Counts as a device when the word has no slash at all, or when it starts with /dev/ or \\.\.
    const bool device = word.find_first_of("/\\") == std::string::npos || word.rfind("/dev/", 0) == 0 ||
                        word.rfind("\\\\.\\", 0) == 0;
    if (ResolvePort(word) && device) {
      return " To give a second port, write -p again: -p " + word + ".";
    }
  }
  return "";
}

// The delay as typed; nothing unless it is a whole number of milliseconds.
std::optional<std::uint32_t> ParseDelay(const std::string& text) {
  // Allowing at most five digits keeps the value at or below 99999, so the uint32 cannot overflow.
  // The 60000 limit is checked by the caller. Signs and an empty text are refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// What the parser leaves to us: how many FILEs and KEYs, the delay, the rules
// across options, in the program's words.
bool CheckRequest(CliRequest& request, bool quiet, bool json, const std::optional<std::string>& delay,
                  const std::string& wait, std::ostream& err, int& exitCode) {
  // This applies whichever of the two was given first. request.output is chosen before this check
  // runs, but it is never used when the check fails.
  if (quiet && json) return Usage(err, exitCode, "--quiet excludes --json: give one of them.");
  const std::string name = COMMANDS[static_cast<int>(request.command)];
  // Used only in the messages for read, verify and upgrade. Verify gets the last branch.
  const char* fileIs = request.command == CliCommand::Read      ? "the file to write, or - for standard output"
                       : request.command == CliCommand::Upgrade ? "the ROM image file, or - for standard input"
                                                                : "the ROM image file to compare with";
  if (request.command == CliCommand::Info && request.files.empty()) {
    return Usage(err, exitCode, "info needs at least one FILE: the ROM image files to describe.", name);
  }
  if (request.command == CliCommand::Read || request.command == CliCommand::Verify ||
      request.command == CliCommand::Upgrade) {
    if (request.files.empty()) return Usage(err, exitCode, name + " needs a FILE: " + fileIs + ".", name);
    if (request.files.size() > 1) {
      return Usage(err, exitCode,
                   name + " takes one FILE, but " + std::to_string(request.files.size()) +
                       " were given: " + Listed(request.files) + "." + PortHint(request.files),
                   name);
    }
  }
  // ports, info, history and key --list do not talk to a receiver, so they need no port.
  const bool needsPorts = request.command != CliCommand::Ports && request.command != CliCommand::Info &&
                          request.command != CliCommand::History &&
                          !(request.command == CliCommand::Key && request.listKeys);
  if (needsPorts && request.ports.empty()) return Usage(err, exitCode, "--port is required: name the receiver's port with -p PORT.", name);
  if (request.command == CliCommand::Key && !request.listKeys && request.keys.empty()) {
    return Usage(err, exitCode, "KEY is required: name the keys to send (morvane-cli key --list shows them).", name);
  }
  // An empty wait means --wait was not given, and request.wait stays empty.
  if (!wait.empty()) {
    if (wait == WAIT_FOREVER) {
      // An engaged outer optional holding an empty inner one means waiting with no limit.
      request.wait.emplace();
    } else if (const std::optional<double> seconds = ParseSeconds(wait)) {
      request.wait.emplace(*seconds);
    } else {
      return Usage(err, exitCode, "--wait must be a number of seconds from 0 to 86400, not \"" + wait + "\".", name);
    }
  }
  if (request.command == CliCommand::Bench && request.job.empty()) {
    return Usage(err, exitCode,
                 "bench needs its job after --: morvane-cli bench -p PORT -- upgrade IMAGE --backup "
                 "'DIR/{port}-{n}.bin'.", name);
  }
  // The delay is kept as a string until here so that a bad value can be shown back exactly as
  // typed.
  if (delay) {
    const std::optional<std::uint32_t> ms = ParseDelay(*delay);
    if (!ms || *ms > 60000) {
      return Usage(err, exitCode,
                   "--delay must be a whole number of milliseconds from 0 to 60000, not \"" + *delay + "\".", name);
    }
    // Without --delay, delayMs keeps its default of 300.
    request.delayMs = *ms;
  }
  return true;
}

}  // namespace

// Returns the request only when every check passes. Otherwise it returns nothing, with exitCode
// set: EXIT_OK for help and version, EXIT_USAGE for mistakes. Steps run in this order: the scan
// for help, MisplacedOrMissing, the parser, finding the chosen command, the leftover words, and
// finally CheckRequest.
std::optional<CliRequest> ParseArguments(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err, int& exitCode) {
  CliRequest request;
  CLI::App app{"Reads, checks and upgrades the receiver's software over a serial line."};
  app.name("morvane-cli");
  app.formatter(PlainHelp());
  app.footer(ExitCodesHelp());
  app.set_version_flag("--version", std::string("morvane-cli ") + MORVANE_VERSION);
  // Allows no command at parse time; a bare run is reported further down. At most one command is
  // allowed.
  app.require_subcommand(0, 1);
  // Lets an option the chosen command does not know be tried on the top-level app.
  app.fallthrough();
  // Words nobody takes are kept, to be named in the program's words below.
  app.allow_extras();
  // The app and every command bind the same quiet and json booleans, so -q and --json work before
  // the command and after it.
  bool quiet = false;
  bool json = false;
  std::optional<std::string> delay;
  std::string wait;
  AddOutputFlags(app, quiet, json);

  // FILE and KEY take every word the options leave; CheckRequest counts them.
  auto* ports = app.add_subcommand("ports", "list the serial ports, their Com numbers and whether they can be opened");
  auto* connect = app.add_subcommand("connect", "check that the receiver answers");
  AddPorts(*connect, request);
  auto* identify = app.add_subcommand("identify", "name the receiver's software variant, family, flash and size; "
                                                  "nothing is read or written");
  AddPorts(*identify, request);

  auto* read = app.add_subcommand("read", "read the receiver's software into a ROM image file");
  read->add_option("FILE", request.files,
                   "the file to write, - for standard output; with several ports it contains {port} "
                   "(the port's name, / and other signs as _) or names a folder")
      ->type_name("");
  AddPorts(*read, request);
  read->add_flag("-f,--force", request.force, "replace an existing file");

  auto* verify = app.add_subcommand("verify", "compare the receiver's software with a ROM image file");
  verify->add_option("FILE", request.files, "the ROM image file")->type_name("");
  AddPorts(*verify, request);

  auto* upgrade = app.add_subcommand("upgrade", "write a ROM image file into the receiver");
  upgrade->add_option("FILE", request.files, "the ROM image file, - for standard input")->type_name("");
  AddPorts(*upgrade, request);
  upgrade->add_option("--backup", request.backup,
                      "first read the receiver's software into this file; no upgrade unless it was written")
      ->type_name("BACKUP");
  upgrade->add_flag("-f,--force", request.force, "replace an existing backup file (and nothing else)");
  upgrade->add_flag("--ignore-size", request.ignoreSize,
                    "send an image that holds more than its signature names: only the named blocks go");

  auto* info = app.add_subcommand("info", "describe ROM image files");
  info->add_option("FILE", request.files, "ROM image files")->type_name("");

  auto* key = app.add_subcommand("key", "send remote-control keys; the result says sent (keys are not acknowledged)");
  key->add_option("KEY", request.keys,
                  "key names (MENU, OK, CH_UP, 0 to 9, ...; --list shows them all) or codes 0x00 to 0x1F")
      ->type_name("");
  AddPorts(*key, request);
  // Kept as a string rather than a number so that CheckRequest can check it and repeat a bad value
  // as typed.
  key->add_option("--delay", delay, "milliseconds between two keys, 0 to 60000 (default 300)")->type_name("MS");
  key->add_flag("--list", request.listKeys, "print the key names, one a line, and send nothing");

  auto* history = app.add_subcommand("history", "search the service record of every operation, newest last");
  AddHistoryOptions(*history, request);

  auto* bench = app.add_subcommand("bench", "run a job on each port for every receiver that comes, one after another, "
                                            "until --count or Ctrl-C");
  AddPorts(*bench, request);
  bench->add_option("--count", request.count, "units each port takes before it ends (default: no end)")
      ->type_name("N");
  // Takes the words after "--", which are bench's job.
  bench->add_option("JOB", request.job,
                    "after --: the command line of the job (connect, identify, read, verify, upgrade or key, "
                    "without -p); {n} and {time} join {port} in its file names")
      ->type_name("");
  // All six commands bind the same wait string, since only one command is chosen per run.
  for (CLI::App* talks : {connect, identify, read, verify, upgrade, key}) AddWait(*talks, wait);

  struct Command {
    CLI::App* app;
    CliCommand command;
    const char* positional;  // as the usage line shows it
  };
  const Command commands[] = {
      {ports, CliCommand::Ports, ""},       {connect, CliCommand::Connect, ""},
      {identify, CliCommand::Identify, ""},  {read, CliCommand::Read, "FILE"},
      {verify, CliCommand::Verify, "FILE"}, {upgrade, CliCommand::Upgrade, "FILE"},
      {info, CliCommand::Info, "FILE..."},  {key, CliCommand::Key, "KEY..."},     {history, CliCommand::History, "[RECORD]"},
      {bench, CliCommand::Bench, "-- JOB..."}};
  // Each command gets the usage text from its row. history is left without the record options
  // because it has its own --label, which is a filter; two options named --label would clash.
  for (const auto& [sub, command, positional] : commands) {
    sub->formatter(PlainHelp(positional));
    sub->footer(ExitCodesHelp());
    sub->allow_extras();
    AddOutputFlags(*sub, quiet, json);
    if (command != CliCommand::History) AddRecordOptions(*sub, request);
  }
  // The record options are also added to the top-level app, so they are accepted before the
  // command.
  AddRecordOptions(app, request);

  // --help and --version win over every other word, as the parser has them.
  bool helpOrVersion = false;
  // The scan stops at "--", so a "--help" inside bench's job does not count.
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string arg = argv[i];
    helpOrVersion = helpOrVersion || arg == "-h" || arg == "--help" || arg == "--version";
  }
  // Skipping these checks lets help win, so "read -p --help" shows the help rather than "-p needs
  // a PORT".
  if (!helpOrVersion) {
    if (const std::optional<std::string> wrong = MisplacedOrMissing(argc, argv)) {
      Usage(err, exitCode, *wrong);
      return std::nullopt;
    }
  }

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
    // What is left after the checks above; said as plainly as the parser lets us.
    std::string what = e.what();
    while (!what.empty() && (what.back() == '.' || what.back() == '\n')) what.pop_back();
    Usage(err, exitCode, "the command line cannot be read (" + what + ").");
    return std::nullopt;
  }

  std::string chosenName;
  bool chosen = false;
  for (const auto& [sub, command, positional] : commands) {
    // request.command keeps its Ports default when no command was parsed; the "chosen" flag tells
    // the two cases apart.
    if (sub->parsed()) {
      request.command = command;
      chosenName = sub->get_name();
      chosen = true;
    }
  }
  // "--" ends the options; the parser keeps it among the words it did not take.
  std::vector<std::string> leftovers = app.remaining(true);
  // Without this, a bench line would always have a leftover word.
  std::erase(leftovers, "--");
  if (!leftovers.empty()) {
    Usage(err, exitCode, Leftover(leftovers.front(), chosenName), chosenName);
    return std::nullopt;
  }
  // Exits with EXIT_USAGE and prints the help on standard error, so a script does not take a bare
  // run for success.
  if (!chosen) {
    // A bare morvane-cli: the usage, as a usage error.
    err << app.help();
    exitCode = EXIT_USAGE;
    return std::nullopt;
  }
  // JSON is checked first, but when both flags are given CheckRequest rejects the run anyway.
  request.output = json ? OutputMode::Json : quiet ? OutputMode::Quiet : OutputMode::Normal;
  if (!CheckRequest(request, quiet, json, delay, wait, err, exitCode)) return std::nullopt;
  exitCode = EXIT_OK;
  return request;
}

}  // namespace morvane
