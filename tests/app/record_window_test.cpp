// SPDX-License-Identifier: GPL-3.0-or-later
// The record window over fixture records: newest first, searched, a refusal
// told whole, the chain's check, a record that cannot be read, and its
// controls named and reached with Tab.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/system_files.h"
#include "record/service_record.h"
#include "record_window/record_window.h"
#include "testsupport/temp_dir.h"
#include "ui/virtual_keys.h"
#include "uitest/control_views.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using namespace uitest;

namespace {

// The column index of Label in the heading list checked below: Time 0, Operation 1, Port 2,
// Variant 3, Result 4, Blocks 5, Label 6.
constexpr int LABEL = 6;

// The fields vary with n: the day is 1+n%9 (n=2 gives 2026-12-03), even n are reads on COM1, odd n
// are upgrades on COM2, and the label is "job n". Every result is "ok".
RecordEntry Entry(int n) {
  RecordEntry e;
  e.time = "2026-12-0" + std::to_string(1 + n % 9) + "T10:00:00.000Z";
  e.program = "morvane";
  e.operation = n % 2 == 0 ? "read" : "upgrade";
  e.event = "ended";
  e.port = "COM" + std::to_string(1 + n % 2);
  e.variant = 3;
  e.file = "/srv/shop/unit-" + std::to_string(n) + ".bin";
  e.sha256 = "504291c2aa";
  e.blocksDone = 256;
  e.blocksTotal = 256;
  e.result = "ok";
  e.message = "256/256 blocks read";
  e.label = "job " + std::to_string(n);
  return e;
}

class RecordWindowTest : public testing::Test {
 protected:
  // A record of `lines` appended as the programs append, and a torn line after them.
  std::string Record(int lines) {
    // Each entry goes through AppendRecord, which must report it written. A raw, unfinished JSON
    // fragment then follows, giving the one torn line that every status expects.
    RecordPlace place;
    place.enabled = true;
    place.path = dir.Path("service-record.jsonl").string();
    for (int n = 0; n < lines; ++n) EXPECT_TRUE(AppendRecord(place, Entry(n)).written);
    std::ofstream(place.path, std::ios::binary | std::ios::app) << "{\"time\":\"2026-12";
    return place.path;
  }
  static std::string Status(const Dialog& window) { return Text(window, IDC_RECORD_STATUS); }

  TempDir dir;
  ScriptedPrompts prompts;
};

TEST_F(RecordWindowTest, ShowsTheRecordNewestFirstAndSearchesIt) {
  ASSERT_FALSE(dir.path.empty());
  const std::string path = Record(3);
  RecordWindow window(path, nullptr);
  RunModal(window, [&] {
    EXPECT_EQ(window.Caption(), "Service record");
    EXPECT_EQ(ListHeadingsShown(window, IDC_RECORD_LIST),
              (std::vector<std::string>{"Time (UTC)", "Operation", "Port", "Variant", "Result", "Blocks", "Label",
                                        "File", "Message"}));
    ASSERT_EQ(window.list.RowCount(), 3);
    // Row 0 is the last entry appended, and the time is shown only down to the second.
    EXPECT_EQ(ListCellShown(window, IDC_RECORD_LIST, 0, 0), "2026-12-03T10:00:00");
    EXPECT_EQ(ListCellShown(window, IDC_RECORD_LIST, 0, LABEL), "job 2");
    EXPECT_EQ(ListCellShown(window, IDC_RECORD_LIST, 2, LABEL), "job 0");
    EXPECT_EQ(Status(window), "3 lines shown, 1 torn skipped\n" + path);

    // A port of COM2 matches only the odd entries; of jobs 0 to 2, that is job 1 alone.
    window.portEdit.SetText("COM2");
    Click(window, IDC_RECORD_SEARCH);
    ASSERT_EQ(window.list.RowCount(), 1);
    EXPECT_EQ(ListCellShown(window, IDC_RECORD_LIST, 0, LABEL), "job 1");

    window.portEdit.SetText("");
    // Every entry's result is "ok", so "Failed only" leaves no rows. The torn count is unchanged.
    window.failedBox.SetChecked(true);
    Click(window, IDC_RECORD_SEARCH);
    EXPECT_EQ(window.list.RowCount(), 0);
    EXPECT_EQ(Status(window), "0 lines shown, 1 torn skipped\n" + path);

    // A value no line can match is refused whole, named as the window names
    // it, and what is shown stays as it was.
    window.sinceEdit.SetText("yesterday");
    Click(window, IDC_RECORD_SEARCH);
    EXPECT_EQ(prompts.MessageTexts(),
              (std::vector<std::string>{"Since takes a date (2026-12-01), a time in UTC (2026-12-01T14:00) or an age "
                                        "(\"2 days\", \"3 hours\", \"1 week\"), not \"yesterday\"."}));
    // The refused search keeps the status of the previous search.
    EXPECT_EQ(Status(window), "0 lines shown, 1 torn skipped\n" + path);
    Click(window, IDCANCEL);
  });
}

TEST_F(RecordWindowTest, ReadsTheRestOfALongRecordOnItsTicks) {
  ASSERT_FALSE(dir.path.empty());
  constexpr int LINES = 2500;
  const std::string path = Record(LINES);
  RecordWindow window(path, nullptr);
  RunModal(window, [&] {
    EXPECT_GE(window.list.RowCount(), static_cast<int>(RECORD_FIRST_SCREEN_ROWS));
    // The first screen reads at most RECORD_FIRST_SCREEN_BYTES plus 64 KiB, so at first the window
    // holds only part of the 2500 lines; timer ticks read the rest.
    EXPECT_LE(window.Rows().BytesRead(), RECORD_FIRST_SCREEN_BYTES + (64u << 10));
    EXPECT_EQ(ListCellShown(window, IDC_RECORD_LIST, 0, LABEL), "job " + std::to_string(LINES - 1));
    int ticks = 0;
    while (window.Busy() && ++ticks < 10000) window.OnTimer(RECORD_TIMER);
    EXPECT_EQ(window.list.RowCount(), LINES);
    EXPECT_EQ(Status(window), std::to_string(LINES) + " lines shown, 1 torn skipped\n" + path);
    EXPECT_FALSE(window.IsTimerRunning(RECORD_TIMER));
    Click(window, IDCANCEL);
  });
}

TEST_F(RecordWindowTest, ChecksTheChainAndSaysWhereItBreaks) {
  ASSERT_FALSE(dir.path.empty());
  const std::string path = Record(4);
  RecordWindow window(path, nullptr);
  RunModal(window, [&] {
    // The check runs on timer ticks, so they are driven until the window stops being busy.
    Click(window, IDC_RECORD_CHECK);
    while (window.Busy()) window.OnTimer(RECORD_TIMER);
    EXPECT_EQ(Status(window), "4 lines shown, 1 torn skipped\n" + path +
                                  "\nChain: 4 lines, 1 torn (skipped), chain whole, ends as written.");
    Click(window, IDCANCEL);
  });
  // Line 3 edited: line 4 no longer carries its hash.
  std::vector<std::string> lines;
  {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  lines[2].replace(lines[2].find("job 2"), 5, "job 7");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  RecordWindow again(path, nullptr);
  RunModal(again, [&] {
    Click(again, IDC_RECORD_CHECK);
    while (again.Busy()) again.OnTimer(RECORD_TIMER);
    EXPECT_EQ(Status(again), "4 lines shown, 1 torn skipped\n" + path +
                                 "\nChain: 4 lines, 1 torn (skipped), chain broken in 1 place, ends as written; line 4: "
                                 "it does not carry the hash of the line before it: the record was cut or edited there.");
    Click(again, IDCANCEL);
  });
}

TEST_F(RecordWindowTest, ARecordThatCannotBeReadIsToldWithItsPathReasonAndWhatToDo) {
  ASSERT_FALSE(dir.path.empty());
  const std::string path = dir.Path("none.jsonl").string();
  std::string reason;  // the system's words, as the window gets them
  // The file is never created. The call fails and fills in the system's reason, which makes the
  // expected text exact.
  EXPECT_EQ(OpenSharedForReading(path, reason), nullptr);
  const std::string told = "Cannot read the service record " + path + " (" + reason +
                           "): check that the file is there and that you may read it, or set MORVANE_RECORD to the "
                           "record to show.";
  RecordWindow window(path, nullptr);
  RunModal(window, [&] {
    // The message does not appear at once, so events are processed until it appears or the limit
    // of 5000 runs out.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !prompts.Messages().empty(); }, 5000));
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{told});
    EXPECT_EQ(Status(window), told);
    EXPECT_EQ(window.list.RowCount(), 0);
    Click(window, IDCANCEL);
  });
}

// Passing nullptr removes the variable. On Windows, setting it to "" also removes it.
void SetRecordVariable(const char* value) {
#ifdef _WIN32
  ::_putenv_s("MORVANE_RECORD", value != nullptr ? value : "");
#else
  if (value != nullptr) {
    ::setenv("MORVANE_RECORD", value, 1);
  } else {
    ::unsetenv("MORVANE_RECORD");
  }
#endif
}

TEST_F(RecordWindowTest, NamedNoRecordItShowsTheOneHistoryReads) {
  ASSERT_FALSE(dir.path.empty());
  const std::string path = Record(2);
  SetRecordVariable(path.c_str());
  // Given an empty path, the window takes the record named by MORVANE_RECORD.
  RecordWindow chosen("", nullptr);
  EXPECT_EQ(chosen.RecordPath(), path);
  RunModal(chosen, [&] {
    EXPECT_EQ(chosen.list.RowCount(), 2);
    Click(chosen, IDCANCEL);
  });

#ifndef _WIN32
  // Turned off: said so, and nothing is read. (Windows keeps no empty
  // variable: setting one to "" removes it.)
  SetRecordVariable("");
  RecordWindow none("", nullptr);
  const std::string told = "There is no service record to show (it is turned off): set MORVANE_RECORD to the record "
                           "to show.";
  RunModal(none, [&] {
    EXPECT_TRUE(ProcessEventsUntil([&] { return !prompts.Messages().empty(); }, 5000));
    EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{told});
    EXPECT_EQ(Status(none), told);
    // Check chain gives the same refusal again, so the message list holds it twice.
    Click(none, IDC_RECORD_CHECK);
    EXPECT_EQ(prompts.MessageTexts(), (std::vector<std::string>{told, told}));
    Click(none, IDCANCEL);
  });
#endif
  // Removed so that later tests do not inherit it.
  SetRecordVariable(nullptr);
}

TEST_F(RecordWindowTest, EveryControlIsNamedAndTabReachesIt) {
  ASSERT_FALSE(dir.path.empty());
  RecordWindow window(Record(1), nullptr);
  RunModal(window, [&] {
    const std::vector<std::pair<int, std::string>> names = {
        {IDC_RECORD_PORT, "Port"},         {IDC_RECORD_LABEL, "Label"},   {IDC_RECORD_OPERATION, "Operation"},
        {IDC_RECORD_VARIANT, "Variant"},   {IDC_RECORD_SHA256, "SHA-256"}, {IDC_RECORD_FILE, "File"},
        {IDC_RECORD_SINCE, "Since"},       {IDC_RECORD_UNTIL, "Until"},   {IDC_RECORD_FAILED, "Failed only"},
        {IDC_RECORD_SEARCH, "Search"},     {IDC_RECORD_LIST, "Service record lines"},
        {IDC_RECORD_CHECK, "Check chain"}, {IDCANCEL, "Close"}};
    std::set<int> wanted;
    for (const auto& [id, name] : names) {
      EXPECT_EQ(AccessibleNameShown(window, id), name) << id;
      wanted.insert(id);
    }
    std::set<int> reached;
    // Tab is pressed twice as many times as there are controls, so a full cycle is covered
    // wherever the focus starts. reached must equal wanted exactly, so no unnamed control takes
    // focus.
    for (std::size_t i = 0; i < 2 * names.size(); ++i) {
      reached.insert(FocusedId(window));
      PressKey(window, VK_TAB);
    }
    EXPECT_EQ(reached, wanted);
    Click(window, IDCANCEL);
  });
}

}  // namespace

}  // namespace morvane
