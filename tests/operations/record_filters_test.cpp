// SPDX-License-Identifier: GPL-3.0-or-later
// The service record's filters without the command line: what a window that
// searches the record gives them, and what they find or refuse.
#include "service/record_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"

namespace morvane {
namespace {

// Three record entries. Entries 0 and 2 share port, device, variant, result and a SHA-256 prefix,
// so each case below must tell them apart by one other field.
const std::vector<std::string> LINES = {
    R"({"time":"2026-12-01T09:00:00.000Z","operation":"read","port":"COM1","device":"/dev/ttyS0","variant":3,"result":"ok","label":"box 7","sha256":"504291c2aa","file":"/srv/backups/unit-1.bin"})",
    R"({"time":"2026-12-02T10:00:00.000Z","operation":"upgrade","port":"COM2","device":"/dev/ttyUSB0","variant":5,"result":"receiver","label":"box 8","sha256":"ffee0011aa","file":"/srv/images/new.bin"})",
    R"({"time":"2026-12-03T11:00:00.000Z","operation":"backup","port":"COM1","device":"/dev/ttyS0","variant":3,"result":"ok","label":"box 9","sha256":"504291c2bb","file":"/srv/backups/unit-2.bin"})",
};

// The lines `query` finds, by number; each is judged on its bytes and then parsed, as history reads.
std::vector<int> Found(const HistoryQuery& query) {
  std::string refusal;
  const std::optional<HistoryFilters> filters = MakeHistoryFilters(query, refusal);
  EXPECT_TRUE(filters.has_value()) << refusal;
  std::vector<int> found;
  if (!filters) return found;
  for (int i = 0; i < static_cast<int>(LINES.size()); ++i) {
    FlatJsonObject line;
    EXPECT_TRUE(line.Parse(LINES[i]));
    // A line counts only if both tests pass: HistoryCandidate on the raw text and HistoryMatches
    // on the parsed fields.
    if (HistoryCandidate(*filters, LINES[i]) && HistoryMatches(*filters, line)) found.push_back(i);
  }
  return found;
}

TEST(RecordFilters, FindTheLinesAWindowAsksFor) {
  struct Case {
    const char* what;
    void (*ask)(HistoryQuery&);
    std::vector<int> found;
  };
  // Ports, operations and SHA-256 prefixes match regardless of case, and a file matches by its
  // name alone. failed finds the only entry whose result is not "ok". until "2026-12-02T09" keeps
  // only entry 0, since entry 1 is from 10:00 that day.
  const Case cases[] = {
      {"nothing asked", [](HistoryQuery&) {}, {0, 1, 2}},
      {"a port in any case", [](HistoryQuery& q) { q.ports = {"com1"}; }, {0, 2}},
      {"a port by its device", [](HistoryQuery& q) { q.ports = {"/dev/ttyUSB0"}; }, {1}},
      {"a label it contains", [](HistoryQuery& q) { q.label = "box 8"; }, {1}},
      {"an operation", [](HistoryQuery& q) { q.operation = "BACKUP"; }, {2}},
      {"the start of a SHA-256", [](HistoryQuery& q) { q.sha256 = "504291C2"; }, {0, 2}},
      {"a file by its name alone", [](HistoryQuery& q) { q.file = "unit-2.bin"; }, {2}},
      {"a variant", [](HistoryQuery& q) { q.variant = "5"; }, {1}},
      {"only what failed", [](HistoryQuery& q) { q.failed = true; }, {1}},
      {"from a date", [](HistoryQuery& q) { q.since = "2026-12-02"; }, {1, 2}},
      {"up to a time", [](HistoryQuery& q) { q.until = "2026-12-02T09"; }, {0}},
  };
  for (const Case& c : cases) {
    HistoryQuery query;
    c.ask(query);
    EXPECT_EQ(Found(query), c.found) << c.what;
  }
}

TEST(RecordFilters, AValueNoLineCanMatchIsRefusedWithTheReason) {
  struct Case {
    void (*ask)(HistoryQuery&);
    const char* refusal;
  };
  // Each value is refused before any line is read: an unknown operation, a 3-digit SHA-256 prefix
  // where 8 to 64 digits are needed, a since later than its until, and a since that is not a date,
  // time or age.
  const Case cases[] = {
      {[](HistoryQuery& q) { q.operation = "flash"; },
       "--operation must be connect, identify, read, verify, backup, upgrade or key, not \"flash\"."},
      {[](HistoryQuery& q) { q.sha256 = "504"; }, "--sha256 must be 8 to 64 hex digits (the start of the image's SHA-256), not \"504\"."},
      {[](HistoryQuery& q) { q.since = "2026-12-03"; q.until = "2026-12-01"; },
       "--since 2026-12-03 is later than --until 2026-12-01: no line can lie between them."},
      {[](HistoryQuery& q) { q.since = "yesterday"; },
       "--since takes a date (2026-12-01), a time in UTC (2026-12-01T14:00) or an age (\"2 days\", \"3 hours\", "
       "\"1 week\"), not \"yesterday\"."},
  };
  for (const Case& c : cases) {
    HistoryQuery query;
    c.ask(query);
    std::string refusal;
    // The expected refusal is streamed as the failure text, so a failing case names itself.
    EXPECT_FALSE(MakeHistoryFilters(query, refusal).has_value()) << c.refusal;
    EXPECT_EQ(refusal, c.refusal);
  }
}

TEST(RecordFilters, ARefusalNamesTheValueAsTheAskerCallsIt) {
  // The names set here replace the command-line option names in the refusal text.
  HistoryFieldNames fields;
  fields.sha256 = "SHA-256";
  fields.since = "Since";
  fields.until = "Until";
  HistoryQuery query;
  query.sha256 = "504";
  std::string refusal;
  EXPECT_FALSE(MakeHistoryFilters(query, refusal, fields).has_value());
  EXPECT_EQ(refusal, "SHA-256 must be 8 to 64 hex digits (the start of the image's SHA-256), not \"504\".");
  // Reset to an empty query so the earlier SHA-256 value cannot be the thing refused.
  query = {};
  query.since = "2026-12-03";
  query.until = "2026-12-01";
  EXPECT_FALSE(MakeHistoryFilters(query, refusal, fields).has_value());
  EXPECT_EQ(refusal, "Since 2026-12-03 is later than Until 2026-12-01: no line can lie between them.");
}

}  // namespace
}  // namespace morvane
