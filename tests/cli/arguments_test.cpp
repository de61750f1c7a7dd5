// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: usage errors, PORT names and key names, as tables.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "catalogue/variants.h"
#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/key_names.h"
#include "cli/port_target.h"
#include "cli_fixture.h"
#include "link/serial_port.h"

namespace morvane {

namespace {

// Each bad command line must exit with EXIT_USAGE and one line on stderr containing `says`.
// Matching is by substring, so most rows give only the part that tells them apart.
TEST(CliArguments, UsageErrorsAreOneSentenceAndExitFour) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The first number past the variant table, and the table's range.
  const std::string pastTable = std::to_string(VARIANT_COUNT);
  // VARIANT_COUNT is the first index past the table: 16 rows would give `not "16"`.
  const std::string notPastTable = "not \"" + pastTable + "\"";
  const std::string variantRange = "--variant must be a software variant number from 0 to " +
                                   std::to_string(VARIANT_COUNT - 1) +
                                   ", not \"abc\". (see morvane-cli history --help)";
  // The --delay "-1" row has an empty `says`, which any message contains, so that row checks only
  // the exit code, the single line and the absence of parser words.
  const Case cases[] = {
      {{"frobnicate"}, "morvane-cli: unknown command 'frobnicate'."},
      {{"read", "x.bin"}, "--port is required"},
      {{"key", "-p", "/dev/null"}, "KEY is required"},
      {{"read", "-", "-p", "/dev/a", "-p", "/dev/b"}, "standard output takes the image of one receiver only"},
      {{"connect", "-p", "COM5"}, "PORT must be COM1 to COM4 or a device path, not \"COM5\""},
      {{"connect", "-p", "ttyUSB0"}, "not \"ttyUSB0\""},
      {{"connect", "-p", "COM1", "-p", "com1"}, "the port com1 is given twice"},
      {{"key", "NO_SUCH", "-p", "/dev/null"}, "no remote key is called \"NO_SUCH\""},
      {{"key", "0x20", "-p", "/dev/null"},
       "morvane-cli: no remote key has the code 0x20: the codes go from 0x00 to 0x1F (morvane-cli key --list shows "
       "them all).\n"},
      {{"read", "one.bin", "-p", "/dev/a", "-p", "/dev/b"}, "FILE must contain {port} or name a folder"},
      {{"--quiet", "ports", "--json"}, "--quiet excludes --json"},
      {{"key", "OK", "-p", "/dev/null", "--delay", "-1"}, ""},
      // Where -p goes, and one value a -p.
      {{"-p", "COM2", "connect"}, "morvane-cli: -p goes after the command: morvane-cli connect ... -p PORT."},
      {{"--backup", "old.bin", "upgrade", "new.bin"}, "--backup goes after the command: morvane-cli upgrade ... --backup BACKUP."},
      {{"--since", "2 days", "history"}, "--since goes after the command: morvane-cli history ... --since WHEN."},
      {{"-pCOM1", "connect"}, "-p goes after the command: morvane-cli connect ... -p PORT."},
      {{"connect", "-p"}, "-p needs a PORT right after it: COM1 to COM4 or a device path."},
      {{"connect", "-p", "--json"}, "-p needs a PORT right after it"},
      {{"connect", "COM1"}, "a port goes after -p: morvane-cli connect ... -p COM1."},
      {{"connect", "-p", "COM1,COM2"}, "Give -p once for each port."},
      {{"read", "x.bin", "-p", "COM1", "COM2"}, "To give a second port, write -p again: -p COM2."},
      {{"key", "-p", "COM1", "COM2", "MENU"}, "To give a second port, write -p again: -p COM2."},
      {{"ports", "-p", "COM1"}, "ports takes no port. (see morvane-cli ports --help)"},
      // --wait's seconds come after "=", so that a FILE after it is never taken for them.
      {{"connect", "--wait", "5", "-p", "COM1"}, "--wait takes its seconds after an equals sign: --wait=5."},
      {{"read", "x.bin", "-p", "COM1", "--wait=soon"}, "--wait must be a number of seconds from 0 to 86400, not \"soon\"."},
      {{"identify", "-p", "COM1", "--wait=90000"}, "not \"90000\""},
      {{"bench", "-p", "COM1", "--count"}, "--count needs a number of units right after it."},
      // What the parser would have said in its own words.
      {{"read", "a.bin", "b.bin", "-p", "COM1"}, "read takes one FILE, but 2 were given: a.bin, b.bin. (see morvane-cli read --help)"},
      {{"verify", "-p", "COM1"}, "verify needs a FILE: the ROM image file to compare with."},
      {{"info"}, "info needs at least one FILE"},
      {{"key", "OK", "-p", "/dev/null", "--delay", "-5"}, "--delay must be a whole number of milliseconds from 0 to 60000, not \"-5\"."},
      {{"key", "OK", "-p", "/dev/null", "--delay", "60001"}, "not \"60001\""},
      {{"key", "OK", "-p", "/dev/null", "--delay", "1e3"}, "not \"1e3\""},
      {{"key", "OK", "-p", "/dev/null", "--delay"}, "--delay needs a number of milliseconds right after it, 0 to 60000."},
      {{"connect", "--bogus", "-p", "COM1"}, "unknown option '--bogus' for connect. (see morvane-cli connect --help)"},
      {{"--json", "upgrade", "x.bin", "-p", "COM1", "--backup"}, "--backup needs the BACKUP file right after it."},
      {{"read", "x.bin", "--force=abc", "-p", "COM1"}, "--force takes no value."},
      // Numbers said in the program's words, and nothing that silently means something else.
      {{"bench", "-p", "COM1", "--count", "abc", "--", "connect"},
       "--count must be a whole number of units from 1 to 1000000, not \"abc\"; without --count each port goes on "
       "until Ctrl-C. (see morvane-cli bench --help)"},
      {{"bench", "-p", "COM1", "--count", "-1", "--", "connect"}, "not \"-1\""},
      {{"bench", "-p", "COM1", "--count", "0", "--", "connect"}, "not \"0\""},
      {{"bench", "-p", "COM1", "--count", "2.5", "--", "connect"}, "not \"2.5\""},
      {{"history", "--variant", "abc"}, variantRange.c_str()},
      {{"history", "--variant", pastTable}, notPastTable.c_str()},
      {{"history", "--variant", "-1"}, "not \"-1\""},
      // A history filter that no line can match is refused, not answered with an empty table.
      {{"history", "--sha256", "504291c"},
       "--sha256 must be 8 to 64 hex digits (the start of the image's SHA-256), not \"504291c\"."},
      {{"history", "--sha256", "nothexat"}, "not \"nothexat\""},
      {{"history", "--sha256", std::string(65, 'a')}, "--sha256 must be 8 to 64 hex digits"},
      {{"history", "--operation", "foo"},
       "--operation must be connect, identify, read, verify, backup, upgrade or key, not \"foo\"."},
      {{"history", "--since", "2026-13-45"},
       "--since takes a date (2026-12-01), a time in UTC (2026-12-01T14:00) or an age (\"2 days\", \"3 hours\", "
       "\"1 week\"), not \"2026-13-45\"."},
      {{"history", "--until", "2026-02-29"}, "not \"2026-02-29\""},
      {{"history", "--until", "2026-12-01T24:00"}, "not \"2026-12-01T24:00\""},
      {{"history", "--since", "2026-12-01T14:61"}, "not \"2026-12-01T14:61\""},
      {{"history", "--since", "2026-12-01x"}, "not \"2026-12-01x\""},
      {{"history", "--since", "2026-12-02", "--until", "2026-12-01T23:59"},
       "--since 2026-12-02 is later than --until 2026-12-01T23:59: no line can lie between them."},
      {{"--json", "history", "--operation", "foo"}, "--operation must be"},
      // A slip of the fingers gets the name it was meant to be.
      {{"conect", "-p", "COM1"}, "morvane-cli: unknown command 'conect'; did you mean 'connect'? (see morvane-cli --help)"},
      {{"Upgrade", "x.bin", "-p", "COM1"}, "unknown command 'Upgrade'; did you mean 'upgrade'?"},
      {{"read", "x.bin", "-p", "COM1", "--lable", "job"}, "unknown option '--lable' for read; did you mean '--label'?"},
      {{"upgrade", "x.bin", "-p", "COM1", "--verfy"}, "unknown option '--verfy' for upgrade; did you mean '--verify'?"},
      {{"key", "MENUE", "-p", "/dev/null"},
       "no remote key is called \"MENUE\"; did you mean MENU? (morvane-cli key --list shows them all)."},
  };
  // The joined arguments label each failure, so the row at fault is readable in the output.
  for (const Case& c : cases) {
    const CliRun run = RunCliWith(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // EXIT_USAGE is the 4 that the --json check below looks for as "exit_code":4.
    EXPECT_EQ(run.code, EXIT_USAGE) << joined;
    // A key points to the list of keys, not to --help.
    if (run.err.find("remote key") != std::string::npos) {
      EXPECT_EQ(run.err.find("--help"), std::string::npos) << joined << "-> " << run.err;
    }
    EXPECT_NE(run.err.find(c.says), std::string::npos) << joined << "-> " << run.err;
    // The only newline must be the last character, so the message is exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << joined << "-> " << run.err;
    // Wording from the argument parser's own messages must never reach the user; each one here
    // would betray a message left untranslated.
    for (const char* parserWords : {"required but", "Could not convert", "not expected", "At Most", "TEXT", "missing"}) {
      EXPECT_EQ(run.err.find(parserWords), std::string::npos) << joined << "-> " << run.err;
    }
    // Without --json, stdout stays empty. With it, stdout carries the failure as a JSON record.
    if (joined.find("--json") == std::string::npos) {
      EXPECT_EQ(run.out, "") << joined;
    } else {
      EXPECT_NE(run.out.find("\"ok\":false,\"exit_code\":4,"), std::string::npos) << joined << "-> " << run.out;
    }
  }
}

// "-p COM2 MENU OK": the port is COM2, and MENU and OK are keys; several
// ports by repeating -p.
TEST(CliArguments, EachPortOptionTakesOneValue) {
  // `rest` holds keys for the key command and files for the others.
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> ports;
    std::vector<std::string> rest;  // keys or files
  };
  // -p takes exactly one word in each of its spellings: -p X, --port X, --port=X and -pX. Words
  // after -p's value go back to the command, and after "--" a leading dash makes a file name, not
  // an option.
  const Case cases[] = {
      {{"key", "-p", "COM2", "MENU", "OK"}, {"COM2"}, {"MENU", "OK"}},
      {{"key", "MENU", "-p", "COM1", "OK", "--port", "COM2", "1"}, {"COM1", "COM2"}, {"MENU", "OK", "1"}},
      {{"read", "-p", "/dev/a", "rom-{port}.bin", "-p", "/dev/b"}, {"/dev/a", "/dev/b"}, {"rom-{port}.bin"}},
      {{"verify", "--port=COM3", "-pCOM4", "x.bin"}, {"COM3", "COM4"}, {"x.bin"}},
      {{"read", "-p", "COM1", "--", "-x.bin"}, {"COM1"}, {"-x.bin"}},
  };
  for (const Case& c : cases) {
    // The program name takes argv[0], as main would receive it.
    std::vector<const char*> argv{"morvane-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::ostringstream out;
    std::ostringstream err;
    int exitCode = -1;
    // An empty result means the parse failed; `err` then says why, and the assertion prints it.
    const auto request = ParseArguments(static_cast<int>(argv.size()), argv.data(), out, err, exitCode);
    ASSERT_TRUE(request) << c.args.front() << ": " << err.str();
    EXPECT_EQ(request->ports, c.ports);
    EXPECT_EQ(request->command == CliCommand::Key ? request->keys : request->files, c.rest);
  }
}

// Both the program's help and a command's help exit 0 and end with the exit-code table.
TEST(CliArguments, HelpListsTheExitCodesForTheProgramAndEachCommand) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"upgrade", "--help"}}) {
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, EXIT_OK);
    EXPECT_NE(run.out.find("Exit codes:"), std::string::npos);
    EXPECT_NE(run.out.find("130  interrupted"), std::string::npos);
  }
  EXPECT_NE(RunCliWith({"upgrade", "--help"}).out.find("--backup"), std::string::npos);
}

// These leftovers are the parser's default markings (type tags, REQUIRED, Excludes, the --wait{
// form); each command's help must show its values in the program's own words.
TEST(CliArguments, EveryCommandsHelpHasTheOutputFlagsAndNoParserLeftovers) {
  for (const char* command : {"ports", "connect", "identify", "read", "verify", "upgrade", "info", "key", "bench"}) {
    const CliRun run = RunCliWith({command, "--help"});
    EXPECT_EQ(run.code, EXIT_OK) << command;
    for (const char* wanted : {"--json", "--quiet", "Exit codes:"}) {
      EXPECT_NE(run.out.find(wanted), std::string::npos) << command << " lacks " << wanted;
    }
    for (const char* leftover : {"Excludes", "TEXT", "REQUIRED", ":INT", ":UINT", "--wait{"}) {
      EXPECT_EQ(run.out.find(leftover), std::string::npos) << command << " has " << leftover << "\n" << run.out;
    }
  }
  EXPECT_NE(RunCliWith({"key", "--help"}).out.find("--list"), std::string::npos);
  // The receiver answers no key: the help says what "sent" means.
  EXPECT_NE(RunCliWith({"key", "--help"}).out.find("sent (keys are not acknowledged)"), std::string::npos);
  // FILE and KEY take every word so the program can count them; the usage says how many.
  EXPECT_NE(RunCliWith({"read", "--help"}).out.find("Usage: morvane-cli read [OPTIONS] FILE\n"), std::string::npos);
  // KEY... shows that key takes several words, while read's FILE takes one.
  EXPECT_NE(RunCliWith({"key", "--help"}).out.find("Usage: morvane-cli key [OPTIONS] KEY...\n"), std::string::npos);
  // bench's jobs follow "--", so their own options are not taken as bench's.
  EXPECT_NE(RunCliWith({"bench", "--help"}).out.find("Usage: morvane-cli bench [OPTIONS] -- JOB...\n"), std::string::npos);
  // The optional value is written onto the option, matching the --wait=5 rule above.
  EXPECT_NE(RunCliWith({"read", "--help"}).out.find("  --wait[=SECONDS] "), std::string::npos);
}

// Each option that takes a value shows it; an optional value as part of the
// option's name; each command lists the exit codes it can end with.
TEST(CliArguments, HelpShowsEveryValueAndTheCommandsOwnExitCodes) {
  // The optional value must sit against the option name, never after a space, since a separate
  // word is refused.
  const std::string read = RunCliWith({"read", "--help"}).out;
  EXPECT_NE(read.find("  --wait[=SECONDS] "), std::string::npos) << read;
  EXPECT_EQ(read.find("  --wait [=SECONDS]"), std::string::npos) << read;
  EXPECT_NE(read.find("  --label LABEL "), std::string::npos) << read;
  EXPECT_NE(read.find("  --record FILE "), std::string::npos) << read;
  EXPECT_NE(RunCliWith({"history", "--help"}).out.find("  --label LABEL "), std::string::npos);
  EXPECT_NE(RunCliWith({"bench", "--help"}).out.find("  --count N "), std::string::npos);
  // Builds a table row start padded to 8 characters. Code 4 gives "\n  4" plus four spaces; 130
  // gives "\n  130" plus two spaces. So 4 never matches inside 40 or 130, and a code in running
  // text is not counted.
  const auto lists = [](const std::string& help, int code) {
    std::string row = "\n  " + std::to_string(code);
    row.resize(8, ' ');
    return help.find(row) != std::string::npos;
  };
  struct Case {
    const char* command;
    std::vector<int> returns;
    std::vector<int> never;
  };
  // `returns` must appear in the help and `never` must not; an empty `never` skips that check.
  const Case cases[] = {
      {"history", {EXIT_OK, EXIT_FILE, EXIT_USAGE, EXIT_INTERRUPTED}, {EXIT_RECEIVER, EXIT_PORT, EXIT_DIFFERENT}},
      {"info", {EXIT_OK, EXIT_FILE, EXIT_USAGE}, {EXIT_RECEIVER, EXIT_PORT, EXIT_DIFFERENT}},
      {"ports", {EXIT_OK, EXIT_USAGE}, {EXIT_RECEIVER, EXIT_PORT, EXIT_DIFFERENT}},
      {"connect", {EXIT_OK, EXIT_RECEIVER, EXIT_PORT, EXIT_USAGE}, {EXIT_DIFFERENT}},
      {"read", {EXIT_OK, EXIT_RECEIVER, EXIT_PORT, EXIT_FILE}, {EXIT_DIFFERENT}},
      {"verify", {EXIT_OK, EXIT_RECEIVER, EXIT_PORT, EXIT_DIFFERENT}, {}},
      {"upgrade", {EXIT_DIFFERENT, EXIT_INTERRUPTED}, {}},
  };
  for (const Case& c : cases) {
    const std::string help = RunCliWith({c.command, "--help"}).out;
    for (const int code : c.returns) EXPECT_TRUE(lists(help, code)) << c.command << " lacks " << code << "\n" << help;
    for (const int code : c.never) EXPECT_FALSE(lists(help, code)) << c.command << " lists " << code << "\n" << help;
    // Rows whose `never` starts with EXIT_RECEIVER (history, info, ports) talk to no receiver, so
    // only the other rows must explain several ports.
    const bool ports = c.never.empty() || c.never.front() != EXIT_RECEIVER;
    EXPECT_EQ(help.find("With several ports") != std::string::npos, ports) << c.command;
  }
  // The program's own help has them all.
  const std::string all = RunCliWith({"--help"}).out;
  // Every row of EXIT_CODE_TABLE must be in the top-level help, found the same way.
  for (const ExitCode& row : EXIT_CODE_TABLE) EXPECT_TRUE(lists(all, row.code)) << row.name;
}

// With no command, the usage goes to stderr with EXIT_USAGE, and stdout stays empty.
TEST(CliArguments, ABareCommandLinePrintsTheUsage) {
  const CliRun run = RunCliWith({});
  EXPECT_EQ(run.code, EXIT_USAGE);
  EXPECT_NE(run.err.find("Usage: morvane-cli"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("upgrade"), std::string::npos);
  EXPECT_EQ(run.out, "");
}

// MORVANE_COM3 maps COM3 to a device. "com3" is accepted in lower case, labelled in upper case,
// and its open error names it as port3.
TEST(CliPortTarget, ComNamesGoThroughTheProgramsMappingAndPathsStandAsGiven) {
  ::setenv("MORVANE_COM3", "/dev/pts/77", 1);
  const auto com3 = ResolvePort("com3");
  ASSERT_TRUE(com3);
  EXPECT_EQ(com3->label, "COM3");
  EXPECT_EQ(com3->device, "/dev/pts/77");
  // SerialPort reads the same mapping, so the CLI and the link agree on COM3's device.
  EXPECT_EQ(com3->device, SerialPort::DeviceName(3));
  EXPECT_EQ(OpenErrorText(*com3), "open port3 error!");
  ::unsetenv("MORVANE_COM3");

  const auto path = ResolvePort("/dev/ttyUSB1");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->label, "/dev/ttyUSB1");
  EXPECT_EQ(path->device, "/dev/ttyUSB1");
  // A path is no COM name, so its number is 0 and its error names the path.
  EXPECT_EQ(path->comNumber, 0);
  EXPECT_EQ(OpenErrorText(*path), "open port /dev/ttyUSB1 error!");
  // A device path with backslashes stands as given, though COM12 alone is refused below.
  const auto windowsPath = ResolvePort("\\\\.\\COM12");
  ASSERT_TRUE(windowsPath);
  EXPECT_EQ(windowsPath->device, "\\\\.\\COM12");

  // Only COM1 to COM4 and paths are accepted; bare words, an empty name and numbers are refused.
  for (const char* bad : {"COM0", "COM5", "COM12", "COM", "ttyS0", "", "1"}) EXPECT_FALSE(ResolvePort(bad)) << bad;
}

// A bench slot named by its adapter: the by-id link's name alone, as `ports`
// shows it, stands for the link, also while the adapter is unplugged; any
// other name with no link is no port.
TEST(CliPortTarget, AByIdNameAloneNamesItsLink) {
  // A private tree with sys, dev and proc roots; only dev/serial/by-id is made.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("cli_by_id_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "dev" / "serial" / "by-id");
  // The link points at a ttyUSB0 that does not exist, so resolution cannot depend on the target.
  std::filesystem::create_symlink("../../ttyUSB0", root / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R_A10KZP3Q-if00-port0");
  const SystemRoots roots{(root / "sys").string(), (root / "dev").string(), (root / "proc").string()};

  // The device is the by-id link's own path, not its target.
  const auto named = ResolvePort("usb-FTDI_FT232R_A10KZP3Q-if00-port0", roots);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->label, "usb-FTDI_FT232R_A10KZP3Q-if00-port0");
  EXPECT_EQ(named->device, (root / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R_A10KZP3Q-if00-port0").string());
  EXPECT_EQ(named->comNumber, 0);
  EXPECT_EQ(OpenErrorText(*named), "open port " + named->device + " error!");
  // A name of the same by-id shape with no link still maps to its by-id path, as for an unplugged
  // adapter.
  const auto unplugged = ResolvePort("usb-FTDI_FT232R_XXXXXXXX-if00-port0", roots);
  ASSERT_TRUE(unplugged);
  EXPECT_EQ(unplugged->device, (root / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R_XXXXXXXX-if00-port0").string());
  // Other words with no link are no port, ".." included.
  for (const char* bad : {"usb-stick.bin", "A10KZP3Q", "ttyUSB0", ".."}) {
    EXPECT_FALSE(ResolvePort(bad, roots)) << bad;
  }
  std::filesystem::remove_all(root);
}

// An adapter given by its by-id link and by its device is one port given
// twice: two runs on one line would only fight over it. So is a device named
// through a linked folder, or by a path that wanders.
TEST(CliPortTarget, ALinkAndTheDeviceItPointsAtAreOnePort) {
  // The links go in a temporary folder that TempDir owns.
  const TempDir temp("cli-link");
  ASSERT_FALSE(temp.path.empty());
  const std::string link = (std::filesystem::path(temp.path) / "usb-Bench_Adapter_A1-if00-port0").string();
  std::filesystem::create_symlink("/dev/null", link);
  const std::string linkedFolder = (std::filesystem::path(temp.path) / "devices").string();
  std::filesystem::create_directory_symlink("/dev", linkedFolder);
  // Three spellings of /dev/null: through a link, through a linked folder, and through a path that
  // leaves /dev and comes back. Each must be refused as a second naming, in words that name both
  // the spelling and the device.
  for (const std::string& second : {link, linkedFolder + "/null", std::string("/dev/../dev/null")}) {
    const CliRun run = RunCliWith({"connect", "-p", "/dev/null", "-p", second});
    EXPECT_EQ(run.code, EXIT_USAGE) << second;
    EXPECT_NE(run.err.find("the port " + second + " is given twice: /dev/null is the same device."), std::string::npos)
        << run.err;
  }
}

// Names ignore case and an optional KEY_ prefix, and "0x1d" gives the same 29 as MENU. A single
// digit maps to its key's code, not its value: "0" is 14 and "1" is 23. Hex codes go from 0x00 to
// 0x1F, and decimal "10" is refused.
TEST(CliKeyNames, NamesDigitsAndCodes) {
  struct Case {
    const char* text;
    int code;  // -1: refused
  };
  const Case cases[] = {{"MENU", 29},  {"menu", 29},     {"KEY_MENU", 29}, {"OK", 6},     {"CH_UP", 2},
                        {"0", 14},     {"1", 23},        {"9", 15},        {"0x1F", 31},  {"0x00", 0},
                        {"0x1d", 29},  {"0x20", -1},     {"10", -1},       {"KEY_", -1},  {"", -1},
                        {"MENUX", -1}, {"0x", -1}};
  // A refused name must give no code; any other must give exactly the listed one.
  for (const Case& c : cases) {
    const auto code = ParseKey(c.text);
    if (c.code < 0) {
      EXPECT_FALSE(code) << c.text;
    } else {
      ASSERT_TRUE(code) << c.text;
      EXPECT_EQ(*code, c.code) << c.text;
    }
  }
}

}  // namespace

}  // namespace morvane
