// SPDX-License-Identifier: GPL-3.0-or-later
// history: the service record as a table, filtered, or its lines as stored
// (--json), or the check of its chain (--check). It reads a line at a time.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "cli/commands.h"
#include "base/utc_time.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "record/record_json.h"
#include "record/record_reader.h"
#include "record/service_record.h"
#include "early_failure.h"
#include "base/system_files.h"

namespace morvane {

namespace {

// "2 days", "3 hours", "1 week" back from now, as an ISO time; "" when the text is no age.
std::string AgeToTime(const std::string& text) {
  long amount = 0;
  char unit[16] = {};
  // sscanf takes a number and a word of up to 15 characters. One trailing 's' is dropped, so "1
  // week" and "2 weeks" both match. For example, "2 days" becomes unit "day", and 2 × 86400 =
  // 172800 seconds are taken from now. A negative amount or an unknown word returns "", and the
  // caller then tries a date.
  if (std::sscanf(text.c_str(), "%ld %15s", &amount, unit) != 2 || amount < 0) return "";
  std::string u = unit;
  if (!u.empty() && u.back() == 's') u.pop_back();
  long seconds = 0;
  if (u == "minute") seconds = 60;
  else if (u == "hour") seconds = 3600;
  else if (u == "day") seconds = 86400;
  else if (u == "week") seconds = 7 * 86400;
  else return "";
  const std::time_t at = std::time(nullptr) - amount * seconds;
  const std::tm utc = UtcTime(at);
  char out[32];
  // The time is printed in UTC with seconds and no zone letter, the same shape WhenOption makes
  // from a date.
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &utc);
  return out;
}

// A date or time as the record writes it (a prefix of it), or an age.
std::string WhenOption(const std::optional<std::string>& text, const char* option) {
  if (!text) return "";
  // An age is tried first. Otherwise the text must be at least 10 characters long, with '-' at
  // positions 4 and 7, and hold only digits, '-', 'T', ':', '.', 'Z' or a space.
  const std::string age = AgeToTime(*text);
  if (!age.empty()) return age;
  const std::string& t = *text;
  const bool date = t.size() >= 10 && t[4] == '-' && t[7] == '-' &&
                    t.find_first_not_of("0123456789-T:.Z ") == std::string::npos;
  if (!date) {
    FailUsage(std::string(option) + " takes a date (2026-12-01), a time (2026-12-01T14:00) or an age (\"2 days\").");
  }
  std::string iso = t;
  // A space at position 10 becomes 'T', and a trailing 'Z' is dropped. So "2026-12-01 14:00Z"
  // becomes "2026-12-01T14:00", a prefix compared against the record's times.
  if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
  if (!iso.empty() && iso.back() == 'Z') iso.pop_back();
  return iso;
}

// It is true only for the ASCII letters A to Z, which Lowered turns to lower case. Every other
// byte, non-ASCII included, is kept as it is.
bool Lower(char c) { return c >= 'A' && c <= 'Z'; }
std::string Lowered(std::string text) {
  for (char& c : text) if (Lower(c)) c = static_cast<char>(c - 'A' + 'a');
  return text;
}

struct Filters {
  std::vector<std::string> ports;
  std::optional<std::string> label, operation, sha256, file;
  std::optional<int> variant;
  bool failed = false;
  // Empty means no bound on that side.
  std::string since, until;
  std::vector<std::string> devices;  // the ports' devices, resolved once
  // For each filter, texts one of which a matching line holds as it stands:
  // most lines are passed over without being parsed.
  std::vector<std::vector<std::string>> mustHold;
};

// A value as it stands inside the line's JSON.
std::string Raw(const std::string& value) {
  // RecordJsonString quotes and escapes the value. Dropping its first and last characters leaves
  // the escaped text, so a byte search finds a value holding quotes or backslashes as the record
  // stores it.
  const std::string quoted = RecordJsonString(value);
  return quoted.substr(1, quoted.size() - 2);
}

Filters MakeFilters(const CliRequest& request) {
  const auto& h = request.history;
  Filters f;
  f.ports = h.ports;
  f.label = h.label;
  f.operation = h.operation;
  if (h.sha256) f.sha256 = Lowered(*h.sha256);
  f.file = h.file;
  f.variant = h.variant;
  f.failed = h.failed;
  f.since = WhenOption(h.since, "--since");
  f.until = WhenOption(h.until, "--until");
  for (const std::string& p : f.ports) f.devices.push_back(ResolvedDevice(p));
  // A port filter lets a line through when it holds any one of three texts: a port as given, that
  // port upper-cased, or its resolved device. For example, "com3" searches for "com3" and "COM3".
  if (!f.ports.empty()) {
    std::vector<std::string> any;
    for (const std::string& p : f.ports) {
      any.push_back(Raw(p));
      std::string upper = p;
      for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      any.push_back(Raw(upper));
    }
    for (const std::string& d : f.devices) any.push_back(Raw(d));
    f.mustHold.push_back(any);
  }
  if (f.label) f.mustHold.push_back({Raw(*f.label)});
  if (f.sha256) f.mustHold.push_back({*f.sha256});
  // The operation is searched with its quotes, as a whole JSON string, since Matches wants it
  // exactly.
  if (f.operation) f.mustHold.push_back({"\"" + Raw(*f.operation) + "\""});
  if (f.file) f.mustHold.push_back({Raw(*f.file)});
  return f;
}

std::string Value(const FlatJsonObject& line, const char* key) {
  const JsonMember* member = line.Find(key);
  return member != nullptr ? member->value : std::string();
}

bool SameFile(const std::string& recorded, const std::string& wanted) {
  if (recorded == wanted) return true;
  // The name alone matches the end of the recorded path.
  return wanted.find_first_of("/\\") == std::string::npos && recorded.size() > wanted.size() &&
         recorded.compare(recorded.size() - wanted.size(), wanted.size(), wanted) == 0 &&
         (recorded[recorded.size() - wanted.size() - 1] == '/' || recorded[recorded.size() - wanted.size() - 1] == '\\');
}

bool Matches(const Filters& f, const FlatJsonObject& line) {
  if (!f.ports.empty()) {
    const std::string port = Value(line, "port");
    const std::string device = Value(line, "device");
    bool any = false;
    for (std::size_t i = 0; i < f.ports.size(); ++i) {
      // f.devices[i] is ports[i] resolved. A filter matches the line's port ignoring ASCII case,
      // or the line's device as given or as resolved.
      any = any || Lowered(f.ports[i]) == Lowered(port) || f.ports[i] == device || f.devices[i] == device;
    }
    if (!any) return false;
  }
  // The label is matched as a substring, the operation exactly, and the variant by its decimal
  // text.
  if (f.label && Value(line, "label").find(*f.label) == std::string::npos) return false;
  if (f.operation && Value(line, "operation") != *f.operation) return false;
  if (f.variant && Value(line, "variant") != std::to_string(*f.variant)) return false;
  if (f.failed) {
    const std::string result = Value(line, "result");
    // --failed keeps every line whose result is neither "ok" nor "started", lines with no result
    // included.
    if (result == "ok" || result == "started") return false;
  }
  if (f.sha256 && Lowered(Value(line, "sha256")) != *f.sha256) return false;
  if (f.file && !SameFile(Value(line, "file"), *f.file)) return false;
  const std::string time = Value(line, "time");
  // Only as many characters as the bound has are compared. So --until 2026-12-01 keeps a time of
  // "2026-12-01T23:59:59", which equals the bound on its first 10 characters: the whole day is
  // included.
  if (!f.since.empty() && time.compare(0, f.since.size(), f.since) < 0) return false;
  if (!f.until.empty() && time.compare(0, f.until.size(), f.until) > 0) return false;
  return true;
}

// Whether the line may match, judged on its bytes: the texts each filter needs,
// and the time the writers put first.
bool Candidate(const Filters& f, std::string_view line) {
  if (f.failed) {
    constexpr std::string_view RESULT_KEY = "\"result\":\"";
    const std::size_t at = line.find(RESULT_KEY);
    if (at != std::string_view::npos) {
      // The 8 bytes are just enough for started plus its closing quote, and "ok" needs 3. Without
      // a result key, the line is left to Matches.
      const std::string_view result = line.substr(at + RESULT_KEY.size(), 8);
      if (result.substr(0, 3) == "ok\"" || result == "started\"") return false;
    }
  }
  for (const auto& any : f.mustHold) {
    bool found = false;
    for (const std::string& text : any) found = found || line.find(text) != std::string_view::npos;
    if (!found) return false;
  }
  constexpr std::string_view TIME_KEY = "{\"time\":\"";
  // The time is judged here only for lines starting with {"time":"; lines of any other shape pass
  // on to Matches. substr clamps a short line.
  if ((!f.since.empty() || !f.until.empty()) && line.substr(0, TIME_KEY.size()) == TIME_KEY) {
    const std::string_view time = line.substr(TIME_KEY.size(), 24);
    if (!f.since.empty() && time.substr(0, f.since.size()) < f.since) return false;
    if (!f.until.empty() && time.substr(0, f.until.size()) > f.until) return false;
  }
  return true;
}

// The fixed columns of a row; a longer value pushes the rest right, it is never cut.
std::string Columns(const std::string& time, const std::string& operation, const std::string& port,
                    const std::string& variant, const std::string& result, const std::string& blocks) {
  std::string row;
  const std::pair<const std::string*, std::size_t> cells[] = {{&time, 19}, {&operation, 9}, {&port, 14},
                                                              {&variant, 7}, {&result, 11}, {&blocks, 9}};
  // Each cell is padded to its width, then followed by two spaces. For example, "read" in the
  // 9-wide operation column gets 5 spaces and then the 2 separators. 19 fits
  // "YYYY-MM-DDTHH:MM:SS".
  for (const auto& [text, width] : cells) {
    row += *text;
    row.append(text->size() < width ? width - text->size() : 0, ' ');
    row += "  ";
  }
  return row;
}

void PrintRow(std::ostream& out, const FlatJsonObject& line) {
  std::string blocks = Value(line, "blocks");
  // The blocks read as "done/total", for example "120/512", only when both are recorded. Otherwise
  // the count stands alone.
  if (!blocks.empty() && !Value(line, "blocks_total").empty()) {
    blocks += '/';
    blocks += Value(line, "blocks_total");
  }
  std::string time = Value(line, "time");
  // The time is cut to whole seconds to fit its column.
  if (time.size() > 19) time = time.substr(0, 19);
  std::string what = Value(line, "file");
  const std::string message = Value(line, "message");
  // The file and the message are joined by " - " when both exist; either may be missing.
  if (!message.empty()) what += what.empty() ? message : " - " + message;
  const std::string variant = Value(line, "variant");
  out << TerminalText(Columns(time, Value(line, "operation"), Value(line, "port"), variant, Value(line, "result"), blocks));
  const std::string label = Value(line, "label");
  if (!label.empty()) out << "[" << TerminalText(label) << "] ";
  out << TerminalText(what) << "\n";
}

struct OpenedRecord {
  std::FILE* file = nullptr;
  bool owned = false;
  std::string name;
  // Only a file this struct opened is closed. Standard input is borrowed and left open.
  ~OpenedRecord() {
    if (owned && file != nullptr) std::fclose(file);
  }
};

void OpenRecord(const CliRequest& request, OpenedRecord& opened) {
  if (!request.files.empty() && request.files.front() == "-") {
    opened.file = stdin;
    opened.name = "standard input";
    return;
  }
  std::string path;
  if (!request.files.empty()) {
    path = request.files.front();
  } else {
    // Without a FILE argument, the place comes from --record and --no-record. When the record is
    // turned off, it is a usage failure.
    const RecordPlace place = ChooseRecordPlace(request.record, request.noRecord);
    if (!place.enabled) {
      FailEarly(EXIT_USAGE, UsageText("there is no service record to read (" +
                                      (place.why.empty() ? std::string("it is turned off") : place.why) +
                                      "): name one with --record FILE."));
    }
    path = place.path;
  }
  opened.file = OpenFile(path, "rb");
  opened.owned = true;
  opened.name = path;
  if (opened.file == nullptr) {
    FailEarly(EXIT_FILE, "cannot read the service record " + TerminalText(path) + " (" + std::strerror(errno) + ").");
  }
}

}  // namespace

int RunHistory(const CliRequest& request, OutputStreams streams) {
  const bool json = request.output == OutputMode::Json;
  const auto& h = request.history;
  const bool filtered = !h.ports.empty() || h.label || h.operation || h.sha256 || h.file || h.variant || h.failed ||
                        h.since || h.until;
  // Any filter counts, and --check refuses both filters and --json.
  if (h.check && (filtered || json)) FailUsage("--check reads the whole record: it takes no filter and no --json.");
  const Filters filters = MakeFilters(request);
  OpenedRecord opened;
  OpenRecord(request, opened);
  RecordLineReader reader(opened.file);
  FlatJsonObject object;
  std::string_view line;

  if (h.check) {
    RecordChain chain;
    std::uint64_t breaks = 0;
    while (reader.Next(line)) {
      // Lines are fed in order. A Broken verdict is counted and named by the chain's line count at
      // that point.
      if (chain.Feed(line, object) == RecordChain::Verdict::Broken) {
        ++breaks;
        streams.err << "morvane-cli: " << TerminalText(opened.name) << " line " << chain.Lines()
                    << ": it does not carry the hash of the line before it: the record was cut or edited there.\n";
      }
    }
    // Torn lines are skipped, so they are left out of the total.
    const std::uint64_t whole = chain.Lines() - chain.TornLines();
    streams.out << TerminalText(opened.name) << ": " << whole << (whole == 1 ? " line" : " lines");
    if (chain.TornLines() > 0) streams.out << ", " << chain.TornLines() << " torn (skipped)";
    streams.out << (breaks == 0 ? ", chain whole\n" : ", chain broken in " + std::to_string(breaks) + " place" +
                                                          (breaks == 1 ? "" : "s") + "\n");
    // A read failure still fails the command, but only after the summary has been printed. Any
    // break gives EXIT_FILE.
    if (reader.Failed()) FailEarly(EXIT_FILE, "cannot read the service record " + TerminalText(opened.name) + ".");
    return breaks == 0 ? EXIT_OK : EXIT_FILE;
  }

  if (!json) {
    streams.out << Columns("TIME (UTC)", "OPERATION", "PORT", "VARIANT", "RESULT", "BLOCKS") << "[LABEL] FILE - MESSAGE\n";
  }
  std::uint64_t torn = 0;
  while (reader.Next(line)) {
    if (!Candidate(filters, line)) {
      // A line that Candidate rejected still counts as torn when it does not end with '}'. A line
      // that passes but will not parse is counted below.
      if (line.empty() || line.back() != '}') ++torn;
      continue;
    }
    if (!object.Parse(line)) {
      ++torn;
      continue;
    }
    if (!Matches(filters, object)) continue;
    if (json) {
      // With --json, a matching line is copied byte for byte as stored.
      streams.out << line << "\n";
    } else {
      PrintRow(streams.out, object);
    }
  }
  if (torn > 0) {
    streams.err << "morvane-cli: " << torn << (torn == 1 ? " torn line" : " torn lines") << " in "
                << TerminalText(opened.name) << " skipped (a writer was stopped mid-line).\n";
  }
  // A read failure turns into a file failure after the rows found so far have been written.
  if (reader.Failed()) FailEarly(EXIT_FILE, "cannot read the service record " + TerminalText(opened.name) + ".");
  return EXIT_OK;
}

}  // namespace morvane
