// SPDX-License-Identifier: GPL-3.0-or-later
// The record as a window's rows: newest first, searched with history's
// filters, torn lines counted as history counts them, only the record's tail
// read before the first screen; and the chain's check in slices.
#include "service/record_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/system_files.h"
#include "record/record_reader.h"
#include "record/service_record.h"
#include "service/record_chain_check.h"
#include "service/record_filters.h"
#include "testsupport/temp_dir.h"

namespace morvane {
namespace {

// Cell positions in a RecordRow for the label and the message. The file is cell 7, as the newest
// row checked below shows.
constexpr std::size_t LABEL = 6;
constexpr std::size_t MESSAGE = 8;

RecordEntry Entry(int n) {
  RecordEntry e;
  // The day is 1 + n, with a leading zero below day 10. For example, n = 0 gives 2026-12-01, n = 8
  // gives 2026-12-09 and n = 9 gives 2026-12-10.
  e.time = "2026-12-" + std::string(n < 9 ? "0" : "") + std::to_string(1 + n) + "T10:00:00.000Z";
  e.program = "morvane-cli";
  // Fields cycle with different periods so that each filter picks a different set: operation by n
  // % 3, port, device and SHA-256 by n % 2, variant by n % 4, and a failure whenever n % 5 == 4.
  e.operation = n % 3 == 0 ? "read" : n % 3 == 1 ? "upgrade" : "backup";
  e.event = "ended";
  e.port = "COM" + std::to_string(1 + n % 2);
  e.device = "/dev/ttyUSB" + std::to_string(n % 2);
  e.variant = n % 4;
  e.file = "/srv/shop/unit-" + std::to_string(n) + ".bin";
  e.sha256 = n % 2 == 0 ? "504291c2aa" : "ffee0011bb";
  e.blocksDone = 256;
  e.blocksTotal = 256;
  e.result = n % 5 == 4 ? "failed" : "ok";
  e.message = "256/256 blocks read";
  e.label = "job " + std::to_string(n);
  return e;
}

// Record lines chained as the writers chain them.
std::vector<std::string> Chained(const std::vector<RecordEntry>& entries) {
  std::vector<std::string> lines;
  std::string prev;
  for (const RecordEntry& e : entries) {
    // Each line closes RecordObjectText with a prev field holding the hash of the whole previous
    // line. The first line's prev is empty.
    lines.push_back(RecordObjectText(e) + ",\"prev\":\"" + prev + "\"}");
    prev = RecordLineHash(lines.back());
  }
  return lines;
}

std::vector<std::string> ChainedLines(int count) {
  std::vector<RecordEntry> entries;
  for (int n = 0; n < count; ++n) entries.push_back(Entry(n));
  return Chained(entries);
}

class RecordRowsTest : public testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = dir.Path("service-record.jsonl").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
  }
  std::string WriteLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    return Write(bytes);
  }
  // Opens with `filters` and reads the whole record in small slices.
  void ReadAll(const std::string& path, const HistoryFilters& filters = {}) {
    std::string reason;
    ASSERT_TRUE(rows.Open(path, filters, reason)) << reason;
    int slices = 0;
    while (rows.IndexMore(1000)) ASSERT_LT(++slices, 1000000);
    EXPECT_FALSE(rows.Failed()) << rows.Failure();
  }
  std::vector<std::string> Column(std::size_t column) const {
    std::vector<std::string> cells;
    // Rows come newest first, so row 0 is the last line in the file.
    for (std::size_t row = 0; row < rows.RowCount(); ++row) cells.push_back(rows.Row(row)[column]);
    return cells;
  }

  TempDir dir;
  RecordRows rows;
};

TEST_F(RecordRowsTest, NewestFirstAndOnlyTheLinesEachFilterFinds) {
  ASSERT_FALSE(dir.path.empty());
  const std::string path = WriteLines(ChainedLines(6));
  struct Case {
    const char* what;
    std::function<void(HistoryQuery&)> ask;
    std::vector<std::string> labels;
  };
  // Labels expected newest first. "com2" matches the odd jobs regardless of case, and two ports
  // together match every job. Since 2026-12-02 with until 2026-12-03 keeps jobs 1 and 2, so an
  // until given as a date alone takes in that whole day.
  const Case cases[] = {
      {"nothing asked", [](HistoryQuery&) {}, {"job 5", "job 4", "job 3", "job 2", "job 1", "job 0"}},
      {"a port", [](HistoryQuery& q) { q.ports = {"com2"}; }, {"job 5", "job 3", "job 1"}},
      {"two ports", [](HistoryQuery& q) { q.ports = {"COM1", "COM2"}; }, {"job 5", "job 4", "job 3", "job 2", "job 1", "job 0"}},
      {"a label", [](HistoryQuery& q) { q.label = "job 2"; }, {"job 2"}},
      {"an operation", [](HistoryQuery& q) { q.operation = "backup"; }, {"job 5", "job 2"}},
      {"a SHA-256 prefix", [](HistoryQuery& q) { q.sha256 = "FFEE0011"; }, {"job 5", "job 3", "job 1"}},
      {"a file by name", [](HistoryQuery& q) { q.file = "unit-3.bin"; }, {"job 3"}},
      {"a variant", [](HistoryQuery& q) { q.variant = "1"; }, {"job 5", "job 1"}},
      {"failed only", [](HistoryQuery& q) { q.failed = true; }, {"job 4"}},
      {"since and until", [](HistoryQuery& q) { q.since = "2026-12-02"; q.until = "2026-12-03"; }, {"job 2", "job 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryQuery query;
    c.ask(query);
    std::string refusal;
    const std::optional<HistoryFilters> filters = MakeHistoryFilters(query, refusal);
    ASSERT_TRUE(filters) << refusal;
    ReadAll(path, *filters);
    EXPECT_EQ(Column(LABEL), c.labels);
    EXPECT_EQ(rows.TornLines(), 0u);
  }
  // Read again with no filter, so row 0 is job 5, the newest.
  ReadAll(path);
  const RecordRow newest = rows.Row(0);
  // The time cell drops the milliseconds and the zone, and the blocks cell shows done/total.
  EXPECT_EQ(newest, (RecordRow{"2026-12-06T10:00:00", "backup", "COM2", "1", "ok", "256/256", "job 5",
                               "/srv/shop/unit-5.bin", "256/256 blocks read"}));
}

TEST_F(RecordRowsTest, TornLinesAreCountedAndPassedOverAsHistoryDoes) {
  ASSERT_FALSE(dir.path.empty());
  std::vector<std::string> lines = ChainedLines(4);
  const std::string whole = lines[1];
  lines.insert(lines.begin() + 1, "");                                   // an empty line
  lines.insert(lines.begin() + 3, std::string(RECORD_LINE_MAX + 10, 'x'));  // no line any writer made
  lines.insert(lines.begin() + 4, whole.substr(0, whole.size() / 2));  // a writer stopped mid-line
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  bytes += lines.back().substr(0, 40);  // the last line, torn, without its line break
  ReadAll(Write(bytes));
  EXPECT_EQ(Column(LABEL), (std::vector<std::string>{"job 3", "job 2", "job 1", "job 0"}));
  // Four torn lines: the empty one, the overlong one, the half copy and the unterminated tail. The
  // half copy of job 1 adds no second job 1 row.
  EXPECT_EQ(rows.TornLines(), 4u);
}

TEST_F(RecordRowsTest, ControlCharactersAreShownEscapedAndLineBreaksAsBars) {
  ASSERT_FALSE(dir.path.empty());
  RecordEntry e = Entry(0);
  e.label = "job \x1b[31mred";
  e.message = "no answer\r\nblock 12";
  e.file = std::string("/srv/\x07") + "bell.bin";
  ReadAll(WriteLines(Chained({e})));
  ASSERT_EQ(rows.RowCount(), 1u);
  // An escape character shows as \x1b and a bell as \x07, while a CR LF pair becomes " | ".
  EXPECT_EQ(rows.Row(0)[LABEL], "job \\x1b[31mred");
  EXPECT_EQ(rows.Row(0)[7], "/srv/\\x07bell.bin");
  EXPECT_EQ(rows.Row(0)[MESSAGE], "no answer | block 12");
}

TEST_F(RecordRowsTest, AnEmptyRecordHasNoRowsAndAMissingOneSaysWhy) {
  ASSERT_FALSE(dir.path.empty());
  ReadAll(Write(""));
  EXPECT_EQ(rows.RowCount(), 0u);
  EXPECT_TRUE(rows.Done());
  std::string reason;
  // A missing record fails Open with the same words that OpenSharedForReading reports. Outside
  // Windows those are the ENOENT text.
  EXPECT_FALSE(rows.Open(dir.Path("none.jsonl").string(), {}, reason));
  std::string systemWords;
  EXPECT_EQ(OpenSharedForReading(dir.Path("none.jsonl").string(), systemWords), nullptr);
  EXPECT_EQ(reason, systemWords);
#ifndef _WIN32
  EXPECT_EQ(reason, std::strerror(ENOENT));
#endif
  EXPECT_FALSE(rows.IsOpen());
}

TEST_F(RecordRowsTest, TheRecordMayBeRenamedAsideWhileItIsShown) {
  ASSERT_FALSE(dir.path.empty());
  const std::string path = WriteLines(ChainedLines(3));
  std::string reason;
  ASSERT_TRUE(rows.Open(path, {}, reason)) << reason;
  // As a writer rotates the record while the window still reads it.
  std::error_code error;
  // The rename comes after Open and before any indexing, so every row must be read through the
  // handle opened before the rename.
  std::filesystem::rename(path, dir.Path("service-record-1.jsonl"), error);
  EXPECT_FALSE(error) << error.message();
  while (rows.IndexMore(1 << 20)) {
  }
  EXPECT_EQ(Column(LABEL), (std::vector<std::string>{"job 2", "job 1", "job 0"}));
}

TEST_F(RecordRowsTest, TheFirstScreenNeedsOnlyTheTailOfALongRecord) {
  ASSERT_FALSE(dir.path.empty());
  constexpr int LINES = 20000;
  const std::string path = WriteLines(ChainedLines(LINES));
  std::string reason;
  ASSERT_TRUE(rows.Open(path, {}, reason)) << reason;
  // Over 4 MiB, so a reader that read the whole file first would exceed the limit below.
  ASSERT_GT(rows.Size(), 4u << 20);
  rows.IndexMore(1);  // one block
  ASSERT_GE(rows.RowCount(), 64u);
  for (std::size_t row = 0; row < 64; ++row) EXPECT_EQ(rows.Row(row)[LABEL], "job " + std::to_string(LINES - 1 - row));
  // The 128 KiB limit holds the first screen to the tail of a record several megabytes long.
  EXPECT_LT(rows.BytesRead(), 128u << 10) << "read more than the tail for the first screen";
  // The rest in slices, each line met once across the blocks' edges.
  while (rows.IndexMore(64 << 10)) {
  }
  ASSERT_EQ(rows.RowCount(), static_cast<std::size_t>(LINES));
  EXPECT_EQ(rows.TornLines(), 0u);
  for (int row : {0, 1, 999, 10000, LINES - 1}) {
    EXPECT_EQ(rows.Row(static_cast<std::size_t>(row))[LABEL], "job " + std::to_string(LINES - 1 - row));
  }
}

TEST_F(RecordRowsTest, ARowWhoseLineChangedAfterItWasReadSaysSo) {
  ASSERT_FALSE(dir.path.empty());
  const std::string path = WriteLines(ChainedLines(3));
  ReadAll(path);
  ASSERT_EQ(rows.RowCount(), 3u);
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  // Writes over the start of the file, which holds the oldest line: row 2 in newest-first order.
  std::fputs("xxxx", file);  // the oldest line, row 2, no longer parses
  std::fclose(file);
  // The row was indexed before the overwrite, yet must now report the change instead of stale
  // cells.
  EXPECT_EQ(rows.Row(2)[MESSAGE], "this line changed after the record was read: search again");
}

// The chain checked a slice at a time, as the window's ticks check it.
struct Checked {
  // Record line numbers, counted from 1, at which the chain breaks.
  std::vector<std::uint64_t> breaks;
  std::uint64_t whole = 0, torn = 0;
  std::string verdict;
};

Checked Check(const std::string& path) {
  Checked checked;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return checked;
  RecordChainCheck check(file, path);
  int slices = 0;
  // Checks 200 at a time, as a window tick does. The cap stops a check that never finishes.
  while (check.CheckMore(200) && ++slices < 1000000) {
  }
  checked.breaks = check.Breaks();
  checked.whole = check.WholeLines();
  checked.torn = check.TornLines();
  checked.verdict = ChainVerdictText(check);
  std::fclose(file);
  return checked;
}

TEST_F(RecordRowsTest, TheChainCheckFindsTheLinesWhereItBreaks) {
  ASSERT_FALSE(dir.path.empty());
  // Appended as the programs append, with the checkpoint beside the record.
  RecordPlace place;
  place.enabled = true;
  place.path = dir.Path("service-record.jsonl").string();
  // AppendRecord writes the checkpoint beside the record, so the untouched record is judged whole
  // and ending as written.
  for (int n = 0; n < 8; ++n) ASSERT_TRUE(AppendRecord(place, Entry(n)).written);
  const Checked whole = Check(place.path);
  EXPECT_TRUE(whole.breaks.empty());
  EXPECT_EQ(whole.verdict, "8 lines, chain whole, ends as written");

  std::vector<std::string> lines;
  {
    std::ifstream in(place.path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 8u);
  lines[2].replace(lines[2].find("job 2"), 5, "job 9");  // edited: line 4 no longer carries its hash
  lines.erase(lines.begin() + 5);                         // cut: line 6 (the old 7th) links to a line not there
  lines.push_back("{\"time\":\"2026");                    // torn at the end
  const Checked broken = Check(WriteLines(lines));
  // Counting from 1 after the cut: the edited third line breaks the link of the fourth, and the
  // line after the removed one breaks at the sixth.
  EXPECT_EQ(broken.breaks, (std::vector<std::uint64_t>{4, 6}));
  EXPECT_EQ(broken.torn, 1u);
  // Seven whole lines plus the torn tail. The verdict also says the ends no longer match the
  // checkpoint written beside the record.
  EXPECT_EQ(broken.verdict, "7 lines, 1 torn (skipped), chain broken in 2 places, not as it was written at its ends");
  EXPECT_EQ(ChainBreakText(4),
            "line 4: it does not carry the hash of the line before it: the record was cut or edited there");
}

}  // namespace
}  // namespace morvane
