// SPDX-License-Identifier: GPL-3.0-or-later
// history: the service record as a table, filtered, or its lines as stored
// (--json), or the check of its chain (--check). It reads a line at a time.

#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "base/json.h"
#include "record/record_reader.h"
#include "record/service_record.h"
#include "command_line/early_failure.h"
#include "history/history_table.h"
#include "terminal/terminal_table.h"
#include "base/system_files.h"
#include "service/record_chain_check.h"
#include "service/record_filters.h"

namespace morvane {

namespace {

// The check reads the record in slices, so that each break is told as it is found.
constexpr std::uint64_t CHECK_SLICE = 1 << 20;

// owned is set only for a file this code opened itself. Standard input is borrowed, so the
// destructor never closes it. The null check covers a failed open.
struct OpenedRecord {
  std::FILE* file = nullptr;
  bool owned = false;
  std::string name;
  ~OpenedRecord() {
    if (owned && file != nullptr) std::fclose(file);
  }
};

// Picks the record in this order: "-" as the first file means standard input, then a named file,
// then the configured record place. When that place is turned off, the run ends with a usage
// error.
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
    const RecordPlace place = ChooseRecordPlace(request.record, request.noRecord);
    if (!place.enabled) {
      // An empty place.why still gets a reason: "it is turned off".
      FailEarly(EXIT_USAGE, UsageText("there is no service record to read (" +
                                      (place.why.empty() ? std::string("it is turned off") : place.why) +
                                      "): name one with --record FILE."));
    }
    path = place.path;
  }
  // Shared: a writer may rotate the record while it is read.
  std::string reason;
  // owned is set before the null check. That holds because the destructor skips a null file.
  opened.file = OpenSharedForReading(path, reason);
  opened.owned = true;
  opened.name = path;
  if (opened.file == nullptr) {
    FailEarly(EXIT_FILE, "cannot read the service record " + TerminalText(path) + " (" + reason + ").");
  }
}

}  // namespace

int RunHistory(const CliRequest& request, OutputStreams streams) {
  const bool json = request.output == OutputMode::Json;
  const auto& h = request.history;
  // True when any history filter is set. It is used only to refuse such filters together with
  // --check.
  const bool filtered = !h.ports.empty() || h.label || h.operation || h.sha256 || h.file || h.variant || h.failed ||
                        h.since || h.until;
  if (h.check && (filtered || json)) FailUsage("--check reads the whole record: it takes no filter and no --json.");
  std::string refusal;
  const std::optional<HistoryFilters> found = MakeHistoryFilters(request.history, refusal);
  if (!found) FailUsage(refusal, "history");
  const HistoryFilters& filters = *found;
  OpenedRecord opened;
  OpenRecord(request, opened);

  // CheckMore reads up to CHECK_SLICE bytes and reports whether more remain. told counts the
  // breaks already printed, so each break is printed once, right after the slice that found it.
  if (h.check) {
    // Standard input has no checkpoint and no folder beside it: only its chain is checked.
    RecordChainCheck check(opened.file, opened.file != stdin ? opened.name : std::string());
    std::size_t told = 0;
    bool more = true;
    while (more) {
      more = check.CheckMore(CHECK_SLICE);
      for (; told < check.Breaks().size(); ++told) {
        streams.err << "morvane-cli: " << TerminalText(opened.name) << " " << ChainBreakText(check.Breaks()[told])
                    << ".\n";
      }
    }
    const std::vector<std::string> findings = check.Findings();
    for (const std::string& finding : findings) {
      streams.err << "morvane-cli: " << TerminalText(opened.name) << ": " << TerminalText(finding) << ".\n";
    }
    // The verdict goes to standard output; the breaks and findings went to standard error.
    streams.out << TerminalText(opened.name) << ": " << ChainVerdictText(check) << "\n";
    // A read failure ends the run through FailEarly. Otherwise an unbroken chain gives EXIT_OK and
    // any break gives EXIT_FILE.
    if (check.Failed()) FailEarly(EXIT_FILE, "cannot read the service record " + TerminalText(opened.name) + ".");
    return check.Whole() ? EXIT_OK : EXIT_FILE;
  }

  RecordLineReader reader(opened.file);
  FlatJsonObject object;
  std::string_view line;
  HistoryTable table(streams.outIsTerminal ? TableWidth(streams) : 0);
  if (!json) streams.out << table.Header();
  std::uint64_t torn = 0;
  while (reader.Next(line)) {
    // A cheap test on the raw text, done before any parsing. A rejected line that does not end in
    // '}' is counted as torn; the rest simply do not match the filters.
    if (!HistoryCandidate(filters, line)) {
      if (line.empty() || line.back() != '}') ++torn;
      continue;
    }
    // A line that passed the cheap test but is not valid JSON also counts as torn.
    if (!object.Parse(line)) {
      ++torn;
      continue;
    }
    if (!HistoryMatches(filters, object)) continue;
    if (json) {
      streams.out << line << "\n";
    } else {
      streams.out << table.Row(object);
    }
  }
  // Torn lines are reported once, as a count after the whole read, instead of one line each. "1
  // torn line" is singular; any other count is plural.
  if (torn > 0) {
    streams.err << "morvane-cli: " << torn << (torn == 1 ? " torn line" : " torn lines") << " in "
                << TerminalText(opened.name) << " skipped (a writer was stopped mid-line).\n";
  }
  // Comes after the output has been written, so the rows already printed stay and the run still
  // ends with EXIT_FILE.
  if (reader.Failed()) FailEarly(EXIT_FILE, "cannot read the service record " + TerminalText(opened.name) + ".");
  return EXIT_OK;
}

}  // namespace morvane
