// SPDX-License-Identifier: GPL-3.0-or-later
// Tables for a terminal's width (history, ports): rows fit, a long value
// wraps under its own column or a record becomes a block, and nothing is cut.

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

#include "cli/display_text.h"
#include "history/history_table.h"
#include "base/json.h"
#include "terminal/terminal_table.h"

namespace morvane {

namespace {

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// The words of `text`, in order: what a reader gets, wherever it was broken.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Every row within `width`, unless it is one word that is longer (a path, kept whole for copying).
void ExpectRowsFit(const std::string& text, std::size_t width) {
  for (const std::string& row : Rows(text)) {
    if (Words(row).size() > 1) {
      EXPECT_LE(Columns(row), width) << "at " << width << ": " << row;
    }
  }
}

constexpr const char* RECORD_LINE =
    "{\"time\":\"2026-11-03T09:00:00.000Z\",\"operation\":\"upgrade\",\"port\":\"/dev/ttyUSB0\",\"variant\":5,"
    "\"file\":\"/shop/images/receiver-new.bin\",\"blocks\":12,\"blocks_total\":256,\"result\":\"failed\","
    "\"message\":\"software version incorrect\\uff01\\r\\npls send below information to your provider\\uff01\\r\\n"
    "\\r\\nreceiver: Fta 29 1\",\"label\":\"job 3\"}";

}  // namespace

TEST(CliTables, ARowWrapsItsLastColumnUnderItselfAndCutsNothing) {
  const std::vector<std::size_t> widths = {4, 12};
  const std::string last = "in use by morvane-receiver (pid 27301): close it, then try again";
  const std::string row = TableRow({"COM1", "/dev/ttyUSB0"}, widths, last, 50);
  const std::vector<std::string> rows = Rows(row);
  ASSERT_GT(rows.size(), 1u) << row;
  EXPECT_EQ(rows[0].rfind("COM1  /dev/ttyUSB0  in use by", 0), 0u) << row;
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].find_first_not_of(' '), 20u) << row;
  ExpectRowsFit(row, 50);
  EXPECT_EQ(Words(row), Words("COM1 /dev/ttyUSB0 " + last));
  // A value longer than its column pushes the rest right; a path longer than a row stays whole.
  const std::string pushed = TableRow({"COM10", "/dev/serial/by-id/usb-FTDI_FT232R_A10KX3YZ-if00-port0"}, widths,
                                      "free", 50);
  EXPECT_NE(pushed.find("COM10  /dev/serial/by-id/usb-FTDI_FT232R_A10KX3YZ-if00-port0  free"), std::string::npos);
  // The columns leave the last one too little room: the caller makes blocks.
  EXPECT_TRUE(TableFits(widths, 40));
  EXPECT_FALSE(TableFits(widths, 39));
}

TEST(CliTables, HistoryIsALineForAPipeColumnsOnAWideTerminalAndBlocksOnANarrowOne) {
  FlatJsonObject line;
  ASSERT_TRUE(line.Parse(RECORD_LINE));
  const std::string message =
      "software version incorrect！ pls send below information to your provider！ receiver: Fta 29 1";
  const std::vector<std::string> everything =
      Words("2026-11-03T09:00:00 upgrade /dev/ttyUSB0 5 failed 12/256 [job 3] /shop/images/receiver-new.bin " +
            message);

  // A pipe: a header and one line a record, the message's line breaks as " | ", never as codes.
  HistoryTable lines(0);
  EXPECT_EQ(lines.Header().rfind("TIME (UTC)", 0), 0u);
  const std::string piped = lines.Row(line);
  EXPECT_EQ(Rows(piped).size(), 1u) << piped;
  EXPECT_NE(piped.find("[job 3] /shop/images/receiver-new.bin - software version incorrect！ | pls send below "
                       "information to your provider！ |  | receiver: Fta 29 1"),
            std::string::npos)
      << piped;
  EXPECT_EQ(piped.find("\\x0"), std::string::npos) << piped;

  // Wide: the columns, the message's lines under its own column.
  HistoryTable wide(140);
  EXPECT_EQ(wide.Header().rfind("TIME (UTC)", 0), 0u);
  const std::string table = wide.Row(line);
  const std::vector<std::string> rows = Rows(table);
  ASSERT_GE(rows.size(), 4u) << table;
  EXPECT_EQ(rows[1].find_first_not_of(' '), rows[0].find("[job 3]")) << table;
  ExpectRowsFit(table, 140);

  // 80 and 40 columns: a block a record, every row within the width, nothing lost, no codes.
  for (const std::size_t width : {80u, 40u}) {
    HistoryTable narrow(width);
    EXPECT_EQ(narrow.Header(), "");
    const std::string first = narrow.Row(line);
    ExpectRowsFit(first, width);
    std::vector<std::string> words = Words(first);
    std::erase(words, "variant");
    std::erase(words, "blocks");
    for (std::string& word : words) {
      if (word == "5,") word = "5";
    }
    std::vector<std::string> wanted = everything;
    std::sort(words.begin(), words.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(words, wanted) << first;
    EXPECT_EQ(first.find("\\x0"), std::string::npos) << first;
    EXPECT_NE(first.find("software version incorrect！\n"), std::string::npos) << first;
    // The next record is set apart by an empty row.
    EXPECT_EQ(narrow.Row(line).rfind("\n2026-11-03T09:00:00", 0), 0u);
  }
}

}  // namespace morvane
