// SPDX-License-Identifier: GPL-3.0-or-later
// The bench screen's words, drawn from slots set up by hand: the marker that
// tells a slot's state from a metre away, the time left, every line of a
// unit's result at any width, and the closing list of units that did not end ok.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_display.h"
#include "catalogue/variants.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"
#include "cli/terminal_style.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The screen's rows with the escape codes taken out.
std::string Plain(const std::string& text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\x1b') {
      at = text.find('m', at);
      continue;
    }
    plain += text[at];
  }
  return plain;
}

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    rows.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return rows;
    start = end + 1;
  }
}

// The rows joined again as one line.
std::string Joined(const std::string& text) {
  std::string joined;
  for (const std::string& row : Rows(text)) {
    const std::size_t words = row.find_first_not_of(' ');
    if (words == std::string::npos) continue;  // a blank line of the message
    joined += joined.empty() ? row : " " + row.substr(words);
  }
  return joined;
}

BenchPort Slot(BenchState state, std::vector<int> exitCodes = {}) {
  BenchPort port;
  port.port = "/dev/ttyUSB0";
  port.state = state;
  port.unit = static_cast<std::uint32_t>(exitCodes.size()) + (state == BenchState::Waiting ? 1 : 0);
  port.exitCodes = std::move(exitCodes);
  if (state == BenchState::Working || state == BenchState::Saving || state == BenchState::NeedsAttention) {
    port.unit = static_cast<std::uint32_t>(port.exitCodes.size()) + 1;
  }
  return port;
}

TEST(BenchScreen, EachSlotStartsWithTheWordForItsState) {
  BenchPort portFailed = Slot(BenchState::Ended);
  portFailed.portFailure = "the adapter was unplugged";
  BenchPort cameBackNot = Slot(BenchState::Ended, {EXIT_OK});
  cameBackNot.issues.push_back(BenchUnitIssue{1, "2026-12-13T10:11:00Z", "did not come back", "", true});
  struct Case {
    const char* what;
    BenchPort port;
    const char* marker;
  };
  const Case cases[] = {
      {"no unit yet", Slot(BenchState::Waiting), "WAITING"},
      {"the job runs", Slot(BenchState::Working, {EXIT_OK}), "WORKING"},
      {"written, saving", Slot(BenchState::Saving, {EXIT_OK}), "DO NOT REMOVE"},
      {"not back in time", Slot(BenchState::NeedsAttention, {EXIT_OK}), "NEEDS ATTENTION"},
      {"served, ok", Slot(BenchState::Leaving, {EXIT_RECEIVER, EXIT_OK}), "OK"},
      {"served, failed", Slot(BenchState::Leaving, {EXIT_OK, EXIT_RECEIVER}), "FAILED"},
      {"gone after a failure, the next awaited", Slot(BenchState::Waiting, {EXIT_RECEIVER}), "FAILED"},
      {"gone after an ok, the next awaited", Slot(BenchState::Waiting, {EXIT_OK}), "OK"},
      {"ended on a failed unit", Slot(BenchState::Ended, {EXIT_OK, EXIT_DIFFERENT}), "FAILED"},
      {"ended on one that did not come back", cameBackNot, "NEEDS ATTENTION"},
      {"ended, the port failed", portFailed, "FAILED"},
      {"ended before any unit", Slot(BenchState::Ended), "ENDED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BenchMarker(c.port), c.marker);
    const std::string line = BenchSlotLine(c.port, 79, false);
    EXPECT_EQ(line.rfind(std::string(c.marker) + " /dev/ttyUSB0: ", 0), 0u) << line;
  }
}

// Colour is added to the marker's words alone, at any width, and the rows are
// those of the plain line.
TEST(BenchScreen, TheMarkerIsColouredOnlyWhereColourIsWanted) {
  BenchPort saving = Slot(BenchState::Saving, {EXIT_OK});
  saving.port = "/dev/serial/by-id/usb-Bench_Serial_Adapter_A1B2C3-if00-port0";
  saving.savingSince = Clock::now();
  saving.firstCheckMs = 20000;
  saving.attentionAfterMs = 140000;
  for (const std::size_t columns : {79u, 39u, 8u}) {
    SCOPED_TRACE(columns);
    const std::string plain = BenchSlotLine(saving, columns, false);
    const std::string coloured = BenchSlotLine(saving, columns, true);
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
    EXPECT_EQ(coloured.rfind("\x1b[1;33mDO", 0), 0u) << coloured;
    EXPECT_NE(coloured.find("REMOVE\x1b[0m"), std::string::npos) << coloured;
    EXPECT_EQ(Plain(coloured), plain);
  }
  EXPECT_EQ(BenchSlotLine(Slot(BenchState::Leaving, {EXIT_RECEIVER}), 79, true).rfind("\x1b[1;31mFAILED\x1b[0m ", 0), 0u);
  EXPECT_EQ(BenchSlotLine(Slot(BenchState::Leaving, {EXIT_OK}), 79, true).rfind("\x1b[1;32mOK\x1b[0m ", 0), 0u);
}

// Without a terminal (a log, a dumb terminal) each change is a line that
// carries the same word, without colour.
TEST(BenchScreen, APlainLineCarriesTheWordToo) {
  std::ostringstream out;
  std::ostringstream err;
  const std::unique_ptr<BenchDisplay> display =
      MakeBenchDisplay(OutputMode::Normal, OutputStreams{out, err, false}, {Slot(BenchState::Waiting)});
  display->Changed(Slot(BenchState::Leaving, {EXIT_RECEIVER}), false);
  display->Changed(Slot(BenchState::Waiting, {EXIT_RECEIVER}), false);
  EXPECT_EQ(err.str(),
            "morvane-cli: /dev/ttyUSB0: FAILED unit 1 done; waiting for it to go (power it off or unplug it)\n"
            "morvane-cli: /dev/ttyUSB0: FAILED waiting for the receiver on /dev/ttyUSB0 (power it on)\n");
}

TEST(TerminalStyle, ColourOnATerminalThatTakesItUnlessNoColorIsSet) {
  struct Case {
    bool terminal;
    const char* term;
    const char* noColour;
    bool escapes;
    bool colour;
  };
  const Case cases[] = {
      {true, "xterm-256color", nullptr, true, true},
      {true, nullptr, nullptr, true, true},
      {true, "xterm", "", true, true},   // NO_COLOR set but empty: as if unset
      {true, "xterm", "1", true, false},
      {true, "dumb", nullptr, false, false},
      {false, "xterm", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term ? c.term : "(no TERM)") + " NO_COLOR=" + (c.noColour ? c.noColour : "(unset)"));
    EXPECT_EQ(EscapeCodesWanted(c.terminal, c.term), c.escapes);
    EXPECT_EQ(ColourWanted(c.terminal, c.term, c.noColour), c.colour);
  }
}

// A working slot shows its time left, from its step's pace; a saving one what
// is happening and the time to its first check, then to the time it needs attention.
TEST(BenchScreen, WorkingAndSavingSlotsShowTheirTimeLeft) {
  BenchPort working = Slot(BenchState::Working, {EXIT_OK});
  working.operation = "upgrade";
  working.done = 64;
  working.total = 256;
  working.stepSince = Clock::now() - 10s;
  EXPECT_EQ(BenchStateText(working), "unit 2: upgrade 25%, 0:30 left");
  working.done = 0;
  EXPECT_EQ(BenchStateText(working), "unit 2: upgrade 0%");  // no pace yet

  BenchPort saving = Slot(BenchState::Saving, {EXIT_OK});
  saving.firstCheckMs = 20000;
  saving.attentionAfterMs = 140000;
  saving.savingSince = Clock::now() - 7s;
  EXPECT_EQ(BenchStateText(saving), "unit 2: saving and rebooting: leave it on (0:07; first check in 0:13)");
  saving.savingSince = Clock::now() - 25s;
  EXPECT_EQ(BenchStateText(saving),
            "unit 2: saving and rebooting: leave it on (0:25; checking for its answer, 1:55 left)");
}

// A unit of another variant: the receiver's words, the variants and "The
// receiver was not written." are all on screen, at 80 and 40 columns.
TEST(BenchScreen, EveryLineOfAUnitsResultIsShownAtAnyWidth) {
  BenchPort failed = Slot(BenchState::Leaving, {EXIT_RECEIVER});
  const std::string message = VersionMismatchText(0, 2) + " (the receiver holds " + std::string(DisplayName(2)) +
                              ", the image is for " + std::string(DisplayName(0)) +
                              "). Nothing was read. The receiver was not written.";
  failed.lastResult = "failed - " + message;
  for (const std::size_t columns : {79u, 39u}) {
    SCOPED_TRACE(columns);
    const std::string line = BenchSlotLine(failed, columns, false);
    for (const std::string& row : Rows(line)) {
      // Only a word longer than a row may pass its end; the terminal breaks it.
      if (row.find(' ', 4) != std::string::npos) {
        EXPECT_LE(Columns(row), columns) << row;
      }
    }
    const std::vector<std::string> rows = Rows(line);
    for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].rfind("    ", 0), 0u) << line;
    const std::string joined = Joined(line);
    EXPECT_NE(joined.find("last: failed - software version incorrect！ pls send below information to your "
                          "provider！"),
              std::string::npos) << line;
    EXPECT_NE(joined.find("\"error version <" + std::string(DisplayName(0)) + "> to <" +
                          std::string(DisplayName(2)) + ">\""),
              std::string::npos) << line;
    EXPECT_NE(joined.find("The receiver was not written."), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
}

// The end lists units, not exit codes: each unit that did not end ok with its
// port, number, time, what is wrong and backup, those with incomplete software first.
TEST(BenchScreen, TheSummaryListsEachUnitThatDidNotEndOk) {
  BenchPort first = Slot(BenchState::Ended, {EXIT_OK, EXIT_RECEIVER});
  first.port = "COM1";
  first.endReason = "--count reached";
  first.issues.push_back(BenchUnitIssue{2, "2026-12-13T10:11:00Z", "failed: no answer！\nCheck the cable.", "", false});
  BenchPort second = Slot(BenchState::Ended, {EXIT_RECEIVER, EXIT_OK});
  second.port = "COM2";
  second.endReason = "--count reached";
  second.issues.push_back(
      BenchUnitIssue{1, "2026-12-13T10:09:30Z", "incomplete software: 112 of 256 blocks were written.", "b-1.bin", true});
  const std::string text = BenchSummaryText({first, second}, 200);

  const std::size_t incomplete = text.find("  COM2 unit 1 (2026-12-13T10:09:30Z): DO NOT SWITCH OFF - incomplete "
                                           "software: 112 of 256 blocks were written.; backup: b-1.bin");
  const std::size_t failed = text.find("  COM1 unit 2 (2026-12-13T10:11:00Z): failed: no answer！\n    Check the cable.");
  EXPECT_NE(incomplete, std::string::npos) << text;
  EXPECT_NE(failed, std::string::npos) << text;
  EXPECT_LT(incomplete, failed) << text;
  const std::size_t summary = text.find("summary:\n  COM1: 2 units, 1 ok, 1 failed; --count reached\n"
                                        "  COM2: 2 units, 1 ok, 1 failed, 1 needs attention; --count reached\n");
  EXPECT_NE(summary, std::string::npos) << text;
  EXPECT_LT(failed, summary) << text;
  EXPECT_EQ(text.find("exit code"), std::string::npos) << text;
}

}  // namespace

}  // namespace morvane
