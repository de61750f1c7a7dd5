// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/port_target.h"
#include "command_line/command_options.h"
#include "command_line/nearest_name.h"
#include "morvane_version.h"
#include "operations/reboot_times.h"

namespace morvane {

namespace {

// FILE and KEY take every word the options leave, so that the program can
// count them and say what is wrong; the usage line says how many it wants.
class CountedPositionals : public CLI::Formatter {
 public:
  explicit CountedPositionals(std::string usage) : positional(std::move(usage)) {}
  std::string make_option_usage(const CLI::Option* option) const override {
    return positional.empty() ? CLI::Formatter::make_option_usage(option) : positional;
  }
  // An optional value is part of the option's name: "--wait[=SECONDS]".
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string text = option->get_option_text();
    return text.rfind("[=", 0) == 0 ? text : CLI::Formatter::make_option_opts(option);
  }

 private:
  std::string positional;
};

// The help without the parser's own words: no "TEXT", "REQUIRED" or "Excludes:".
std::shared_ptr<CLI::Formatter> PlainHelp(const char* positional = "") {
  auto formatter = std::make_shared<CountedPositionals>(positional);
  for (const char* label : {"REQUIRED", "TEXT", "INT", "UINT", "Excludes", "Needs"}) formatter->label(label, "");
  formatter->column_width(26);
  return formatter;
}

// One sentence, and where the help for it is.
bool Usage(std::ostream& err, int& exitCode, const std::string& sentence, const std::string& command = "") {
  err << "morvane-cli: " << sentence << " (see morvane-cli " << (command.empty() ? "" : command + " ") << "--help)\n";
  exitCode = EXIT_USAGE;
  return false;
}

// An argument that looks like an option; "-" (a standard stream) and "-5" do not.
bool LooksLikeOption(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

bool IsPortOption(const std::string& arg) {
  return arg == "-p" || arg == "--port" || arg.rfind("--port=", 0) == 0 || (arg.size() > 2 && arg.rfind("-p", 0) == 0);
}

// The options of every command and of the bare program, as the table added them.
class OptionNotes {
 public:
  explicit OptionNotes(const std::vector<OptionNote>& added) : notes(added) {}

  const OptionNote* Named(const std::string& name) const {
    for (const OptionNote& note : notes) {
      if (note.name == name) return &note;
    }
    return nullptr;
  }
  // An option that takes a value, named exactly; its value is the next word.
  const OptionNote* ValueOption(const std::string& arg) const {
    const OptionNote* note = Named(arg);
    return note != nullptr && !note->typeName.empty() ? note : nullptr;
  }
  bool IsFlag(const std::string& name) const {
    const OptionNote* note = Named(name);
    return note != nullptr && note->typeName.empty() && !note->optionalValue;
  }
  // An option of a command, given where only the bare program's options go:
  // "--backup X", "--delay=5", "-pCOM1" (a short option and its value in one word).
  const OptionNote* CommandOption(const std::string& arg) const {
    const OptionNote* note = Named(arg.substr(0, arg.find('=')));
    if (note == nullptr && arg.size() > 2 && arg[1] != '-') {
      note = Named(arg.substr(0, 2));
      if (note != nullptr && note->typeName.empty()) note = nullptr;
    }
    return note != nullptr && !IsGlobal(note->name) ? note : nullptr;
  }

 private:
  bool IsGlobal(const std::string& name) const {
    for (const OptionNote& note : notes) {
      if (note.name == name && note.global) return true;
    }
    return false;
  }
  const std::vector<OptionNote>& notes;
};

// --wait's SECONDS as typed: a whole or decimal number, up to a day.
std::optional<double> ParseSeconds(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".") {
    return std::nullopt;
  }
  const double seconds = std::stod(text);
  if (seconds > 86400) return std::nullopt;
  return seconds;
}

// bench --count: units each port takes.
constexpr std::uint32_t MAX_COUNT = 1000000;

// "--wait" alone, as the parser gives it: wait without a limit.
constexpr const char* WAIT_FOREVER = "true";

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : CommandTable()) names.push_back(row.name);
  return names;
}

// "unknown command 'conect'; did you mean 'connect'?"
std::string UnknownCommand(const std::string& arg) {
  const std::string meant = NearestName(arg, CommandNames());
  return "unknown command '" + arg + "'" + (meant.empty() ? "." : "; did you mean '" + meant + "'?");
}

// What the parser would get wrong or say in its own words, found in the
// words as typed: a -p before the command, an option whose value is missing.
std::optional<std::string> MisplacedOrMissing(int argc, const char* const* argv, const OptionNotes& options) {
  std::string command;
  const OptionNote* beforeCommand = nullptr;  // a command's option, given before it
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (const OptionNote* option = options.ValueOption(arg)) {
      const bool missing = i + 1 >= argc || LooksLikeOption(argv[i + 1]);
      if (missing) return arg + " needs " + option->valueIs + ".";
      if (command.empty() && beforeCommand == nullptr) beforeCommand = options.CommandOption(arg);
      ++i;
      continue;
    }
    if (arg == "--wait" && i + 1 < argc && ParseSeconds(argv[i + 1])) {
      return std::string("--wait takes its seconds after an equals sign: --wait=") + argv[i + 1] + ".";
    }
    if (const std::size_t equals = arg.find('='); LooksLikeOption(arg) && equals != std::string::npos) {
      const std::string name = arg.substr(0, equals);
      if (options.IsFlag(name)) return name + " takes no value.";
    }
    if (command.empty() && beforeCommand == nullptr && LooksLikeOption(arg)) beforeCommand = options.CommandOption(arg);
    if (command.empty() && !LooksLikeOption(arg)) {
      if (FindCommand(arg) == nullptr) return UnknownCommand(arg);
      command = arg;
    }
  }
  if (beforeCommand != nullptr) {
    const std::string example = beforeCommand->sayAs +
                                (beforeCommand->typeName.empty() ? "" : " " + beforeCommand->typeName);
    return beforeCommand->sayAs + " goes after the command: morvane-cli " +
           (command.empty() ? std::string("COMMAND") : command) + " ... " + example + ".";
  }
  return std::nullopt;
}

// A word nobody took, in the program's words; `options` are the names the command takes.
std::string Leftover(const std::string& arg, const std::string& command, bool takesPort,
                     const std::vector<std::string>& options) {
  if (LooksLikeOption(arg)) {
    if (IsPortOption(arg) && !command.empty() && !takesPort) return command + " takes no port.";
    // A long option alone is a word to have mistyped; "-x" is a letter away from every short one.
    const std::string name = arg.substr(0, arg.find('='));
    const std::string meant = name.rfind("--", 0) == 0 ? NearestName(name, options) : "";
    const std::string unknown = "unknown option '" + arg + "'" + (command.empty() ? "" : " for " + command);
    return unknown + (meant.empty() ? "." : "; did you mean '" + meant + "'?");
  }
  if (command.empty()) return UnknownCommand(arg);
  if (ResolvePort(arg)) return "a port goes after -p: morvane-cli " + command + " ... -p " + arg + ".";
  return command + " takes no argument '" + arg + "'.";
}

// "--json", "--port", ...: the long names an app's options answer to.
std::vector<std::string> LongNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// "a.bin, b.bin"
std::string Listed(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// A FILE too many that names a port was meant as one: "-p A B" gives one value a -p.
std::string PortHint(const std::vector<std::string>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool device = word.find_first_of("/\\") == std::string::npos || word.rfind("/dev/", 0) == 0 ||
                        word.rfind("\\\\.\\", 0) == 0;
    if (ResolvePort(word) && device) {
      return " To give a second port, write -p again: -p " + word + ".";
    }
  }
  return "";
}

// A number as typed: nothing unless it is a whole number of at most `digits` digits.
std::optional<std::uint32_t> ParseWhole(const std::string& text, std::size_t digits) {
  if (text.empty() || text.size() > digits) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// Sets the request's reboot delay from --reboot-delay; what is wrong with it, in the program's words.
std::optional<std::string> CheckRebootDelay(CliRequest& request) {
  request.rebootDelayMs = DEFAULT_REBOOT_DELAY_MS;
  if (!request.rebootDelay) return std::nullopt;
  if (!request.verify) return "--reboot-delay goes with --verify: it is the wait before the receiver is read back.";
  const std::optional<std::uint32_t> ms = ParseRebootDelay(*request.rebootDelay);
  if (!ms) return "--reboot-delay must be a number of seconds from 0 to 600, not \"" + *request.rebootDelay + "\".";
  request.rebootDelayMs = *ms;
  return std::nullopt;
}

// What the parser leaves to us: how many FILEs and KEYs, the delay, the rules
// across options, in the program's words.
bool CheckRequest(ParsedWords& words, std::ostream& err, int& exitCode) {
  CliRequest& request = words.request;
  if (words.quiet && words.json) return Usage(err, exitCode, "--quiet excludes --json: give one of them.");
  const CommandRow& row = RowOf(request.command);
  const std::string name = row.name;
  if (row.files == FileWords::AtLeastOne && request.files.empty()) {
    return Usage(err, exitCode, name + " needs at least one FILE: " + row.fileIs + ".", name);
  }
  if (row.files == FileWords::One) {
    if (request.files.empty()) return Usage(err, exitCode, name + " needs a FILE: " + row.fileIs + ".", name);
    if (request.files.size() > 1) {
      return Usage(err, exitCode,
                   name + " takes one FILE, but " + std::to_string(request.files.size()) +
                       " were given: " + Listed(request.files) + "." + PortHint(request.files),
                   name);
    }
  }
  const bool needsPorts = row.talksToReceiver && !(request.command == CliCommand::Key && request.listKeys);
  if (needsPorts && request.ports.empty()) return Usage(err, exitCode, "--port is required: name the receiver's port with -p PORT.", name);
  if (request.command == CliCommand::Key && !request.listKeys && request.keys.empty()) {
    return Usage(err, exitCode, "KEY is required: name the keys to send (morvane-cli key --list shows them).", name);
  }
  if (!words.wait.empty()) {
    if (words.wait == WAIT_FOREVER) {
      request.wait.emplace();
    } else if (const std::optional<double> seconds = ParseSeconds(words.wait)) {
      request.wait.emplace(*seconds);
    } else {
      return Usage(err, exitCode, "--wait must be a number of seconds from 0 to 86400, not \"" + words.wait + "\".",
                   name);
    }
  }
  if (request.command == CliCommand::Bench && request.job.empty()) {
    return Usage(err, exitCode,
                 "bench needs its job after --: morvane-cli bench -p PORT -- upgrade IMAGE --backup "
                 "'DIR/{port}-{n}.bin'.",
                 name);
  }
  if (words.count) {
    const std::optional<std::uint32_t> count = ParseWhole(*words.count, 7);
    if (!count || *count < 1 || *count > MAX_COUNT) {
      return Usage(err, exitCode,
                   "--count must be a whole number of units from 1 to " + std::to_string(MAX_COUNT) + ", not \"" +
                       *words.count + "\"; without --count each port goes on until Ctrl-C.",
                   name);
    }
    request.count = *count;
  }
  if (words.delay) {
    const std::optional<std::uint32_t> ms = ParseWhole(*words.delay, 5);
    if (!ms || *ms > 60000) {
      return Usage(err, exitCode,
                   "--delay must be a whole number of milliseconds from 0 to 60000, not \"" + *words.delay + "\".", name);
    }
    request.delayMs = *ms;
  }
  if (const std::optional<std::string> wrong = CheckRebootDelay(request)) return Usage(err, exitCode, *wrong, name);
  return true;
}

}  // namespace

std::optional<CliRequest> ParseArguments(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err, int& exitCode) {
  ParsedWords words;
  std::vector<OptionNote> notes;
  CLI::App app{"Reads, checks and upgrades the receiver's software over a serial line."};
  app.name("morvane-cli");
  app.formatter(PlainHelp());
  app.footer(ExitCodesHelp());
  app.require_subcommand(0, 1);
  app.fallthrough();
  // Words nobody takes are kept, to be named in the program's words below.
  app.allow_extras();
  CommandOptions program(app, words, notes, true);
  for (const OptionRow& option : OptionTable()) {
    if (OptionTakenBy(option, nullptr) && option.kind == OptionKind::VersionFlag) {
      app.set_version_flag(option.names, std::string("morvane-cli ") + MORVANE_VERSION, option.help);
    } else if (OptionTakenBy(option, nullptr)) {
      program.Add(option);
    }
  }

  // FILE and KEY take every word the options leave; CheckRequest counts them.
  std::vector<std::pair<CLI::App*, const CommandRow*>> commands;
  for (const CommandRow& row : CommandTable()) {
    CLI::App* sub = app.add_subcommand(row.name, row.summary);
    CommandOptions options(*sub, words, notes);
    for (const OptionRow& option : OptionTable()) {
      if (OptionTakenBy(option, &row) && !option.byProgram) options.Add(option);
    }
    sub->formatter(PlainHelp(row.usage));
    sub->footer(CommandExitCodesHelp(row));
    sub->allow_extras();
    commands.emplace_back(sub, &row);
  }

  // --help and --version win over every other word, as the parser has them.
  bool helpOrVersion = false;
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string arg = argv[i];
    helpOrVersion = helpOrVersion || arg == "-h" || arg == "--help" || arg == "--version";
  }
  if (!helpOrVersion) {
    if (const std::optional<std::string> wrong = MisplacedOrMissing(argc, argv, OptionNotes(notes))) {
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

  CliRequest& request = words.request;
  std::string chosenName;
  bool chosen = false;
  bool takesPort = false;
  std::vector<std::string> optionNames;
  for (const auto& [sub, row] : commands) {
    if (sub->parsed()) {
      request.command = row->command;
      chosenName = row->name;
      takesPort = sub->get_option_no_throw("-p") != nullptr;
      chosen = true;
      optionNames = LongNames(*sub);
    }
  }
  if (!chosen) optionNames = LongNames(app);
  // "--" ends the options; the parser keeps it among the words it did not take.
  std::vector<std::string> leftovers = app.remaining(true);
  std::erase(leftovers, "--");
  if (!leftovers.empty()) {
    Usage(err, exitCode, Leftover(leftovers.front(), chosenName, takesPort, optionNames), chosenName);
    return std::nullopt;
  }
  if (!chosen) {
    // A bare morvane-cli: the usage, as a usage error.
    err << app.help();
    exitCode = EXIT_USAGE;
    return std::nullopt;
  }
  request.output = words.json ? OutputMode::Json : words.quiet ? OutputMode::Quiet : OutputMode::Normal;
  if (!CheckRequest(words, err, exitCode)) return std::nullopt;
  exitCode = EXIT_OK;
  return request;
}

}  // namespace morvane
