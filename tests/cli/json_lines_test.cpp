// SPDX-License-Identifier: GPL-3.0-or-later
// Every JSON line of multi-port runs holds exactly the fields the man page
// lists for its event: the description and the program cannot drift apart.

#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace morvane {

namespace {

// Field names the man page lists for one event, bracketed names being optional.
struct EventFields {
  std::set<std::string> required;
  std::set<std::string> optional;
};

// The ".B EVENT" / "Fields: a, [b], ..." pairs of the JSON LINES section.
std::map<std::string, EventFields> DocumentedEvents() {
  // Each "Fields:" line belongs to the most recent ".B" line, e.g. "Fields: event, time, [port]."
  // gives required {event, time} and optional {port}; ".B" lines without a following "Fields:"
  // line add nothing.
  std::ifstream in(MORVANE_CLI_MANPAGE);
  std::map<std::string, EventFields> events;
  std::string line;
  std::string event;
  while (std::getline(in, line)) {
    if (line.rfind(".B ", 0) == 0) {
      event = line.substr(3);
      continue;
    }
    if (line.rfind("Fields: ", 0) != 0 || event.empty()) continue;
    std::string list = line.substr(8);
    // The closing period is dropped so the last name does not carry it.
    if (!list.empty() && list.back() == '.') list.pop_back();
    std::istringstream names(list);
    std::string name;
    while (std::getline(names, name, ',')) {
      // Names are split on commas and their leading spaces removed; a name in brackets has both
      // brackets cut off.
      name.erase(0, name.find_first_not_of(' '));
      if (name.front() == '[') {
        events[event].optional.insert(name.substr(1, name.size() - 2));
      } else {
        events[event].required.insert(name);
      }
    }
  }
  return events;
}

// The keys of one flat JSON object, or nothing when the line is no such object.
std::optional<std::map<std::string, std::string>> FlatObject(const std::string& line) {
  // A member is a lowercase key with a quoted string (escapes allowed), an integer, true or false,
  // followed by a comma or the final brace; nesting, arrays, null, fractions or whitespace make
  // the line no flat object.
  static const std::regex member(
      R"re("([a-z0-9_]+)":("(?:[^"\\]|\\.)*"|-?[0-9]+|true|false)(,|\}$))re");
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return std::nullopt;
  std::map<std::string, std::string> object;
  // Matching starts after the opening brace, and match_continuous anchors each member at the
  // current position, so any stray character returns nullopt.
  std::size_t at = 1;
  std::smatch match;
  while (at < line.size()) {
    const std::string rest = line.substr(at);
    if (!std::regex_search(rest, match, member, std::regex_constants::match_continuous)) return std::nullopt;
    // A repeated key makes the line invalid rather than overwriting the first value.
    if (!object.emplace(match[1], match[2]).second) return std::nullopt;  // a key twice
    at += static_cast<std::size_t>(match.length(0));
  }
  return object;
}

// Every line of out is checked against the documented fields; seen accumulates event names across
// calls so the test can check which events its runs covered.
void CheckAgainstManPage(const std::string& out, std::set<std::string>& seen) {
  const std::map<std::string, EventFields> documented = DocumentedEvents();
  ASSERT_FALSE(documented.empty()) << "no Fields: lines in " << MORVANE_CLI_MANPAGE;
  // UTC time with milliseconds, as a quoted string.
  static const std::regex time(R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z")");
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto object = FlatObject(line);
    ASSERT_TRUE(object) << "not a flat JSON object: " << line;
    ASSERT_TRUE(object->count("event")) << line;
    // The event value is stored with its quotes, which are stripped here.
    const std::string event = object->at("event").substr(1, object->at("event").size() - 2);
    seen.insert(event);
    ASSERT_TRUE(documented.count(event)) << "undocumented event " << event;
    const EventFields& fields = documented.at(event);
    for (const std::string& name : fields.required) EXPECT_TRUE(object->count(name)) << name << " missing: " << line;
    for (const auto& [name, value] : *object) {
      // Any field not listed as required or optional for the event fails, in both directions
      // keeping page and program in step.
      EXPECT_TRUE(fields.required.count(name) || fields.optional.count(name)) << name << " undocumented: " << line;
    }
    EXPECT_TRUE(std::regex_match(object->at("time"), time)) << line;
  }
}

TEST_F(CliTest, EveryJsonLineHoldsTheFieldsTheManPageListsForItsEvent) {
  EmulatorOptions silent;
  silent.silent = true;
  ReceiverEmulator& a = Emulator();
  ReceiverEmulator& b = Emulator();
  // The mute receiver makes the multi-port read fail, so failure lines appear alongside success
  // lines.
  ReceiverEmulator& mute = Emulator(silent);
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  std::set<std::string> seen;

  const CliRun read = RunCliWith({"--json", "read", Path("rom-{port}.bin"), "-p", a.LinkPath(), "-p",
                                  mute.LinkPath(), "-p", b.LinkPath()});
  EXPECT_EQ(read.code, EXIT_RECEIVER);
  CheckAgainstManPage(read.out, seen);
  const CliRun verify = RunCliWith({"--json", "verify", Path("new.bin"), "-p", a.LinkPath(), "-p", b.LinkPath()});
  // The 0x42 image differs from the emulators' flash, so verify reports EXIT_DIFFERENT.
  EXPECT_EQ(verify.code, EXIT_DIFFERENT);
  CheckAgainstManPage(verify.out, seen);
  const CliRun upgrade = RunCliWith({"--json", "upgrade", Path("new.bin"), "--backup", Path("old-{port}.bin"), "-p",
                                     a.LinkPath(), "-p", b.LinkPath()});
  EXPECT_EQ(upgrade.code, EXIT_OK) << upgrade.out;
  CheckAgainstManPage(upgrade.out, seen);
  // missing.bin adds a failing file entry next to a good one.
  const CliRun info = RunCliWith({"--json", "info", Path("new.bin"), Path("missing.bin")});
  CheckAgainstManPage(info.out, seen);
  ::setenv("MORVANE_COM1", a.DevicePath().c_str(), 1);
  const CliRun ports = RunCliWith({"--json", "ports"});
  ::unsetenv("MORVANE_COM1");
  CheckAgainstManPage(ports.out, seen);
  // new.bin already exists and no --force is given, so this read is refused before a port opens.
  const CliRun refused = RunCliWith({"--json", "read", Path("new.bin"), "-p", a.LinkPath()});
  CheckAgainstManPage(refused.out, seen);
  const CliRun keys = RunCliWith({"--json", "key", "--list"});
  CheckAgainstManPage(keys.out, seen);

  // Together the runs must produce exactly these seven events.
  EXPECT_EQ(seen, (std::set<std::string>{"start", "progress", "note", "result", "port", "file", "key"}));
}

}  // namespace

}  // namespace morvane
