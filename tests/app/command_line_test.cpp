// SPDX-License-Identifier: GPL-3.0-or-later
// The command line is answered before any window: help and version on
// standard output with 0, an unknown option refused with 2, the panel otherwise.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "morvane_version.h"

namespace morvane {

namespace {

// Collects everything one call of AnswerCommandLine produces: an exit code (left empty when the
// program goes on to open a window), the text of both streams, and the start request it fills.
struct Answer {
  std::optional<int> exitCode;
  std::string out;
  std::string err;
  StartRequest start;
};

// Takes args by value and prepends "morvane" as argv[0], as a real command line has, then hands
// the parser string streams in place of standard output and error.
Answer Answered(std::vector<const char*> args) {
  args.insert(args.begin(), "morvane");
  std::ostringstream out;
  std::ostringstream err;
  Answer answer;
  // The count includes the inserted program name, so {"--help"} is passed as 2 words.
  answer.exitCode = AnswerCommandLine(static_cast<int>(args.size()), args.data(), out, err, answer.start);
  answer.out = out.str();
  answer.err = err.str();
  return answer;
}

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTheRestStartsThePanelOrIsRefused) {
  const std::string version = std::string("morvane ") + MORVANE_VERSION + "\n";
  const std::string help = version + "usage: morvane [--help] [--version] [--bench | --record [FILE]]\n";
  // The cases show that words are read left to right and the first deciding one wins: in rom.bin
  // --version --bogus the version answers with 0, while in --bogus --help the unknown option
  // refuses with 2. An escape byte in an option is shown escaped as \x1B, not passed through raw.
  struct Case {
    std::vector<const char*> args;
    std::optional<int> exitCode;
    const char* outStart;  // null: nothing on standard output
    const char* errHas;    // null: nothing on standard error
  } const cases[] = {
      {{}, std::nullopt, nullptr, nullptr},
      {{"rom.bin"}, std::nullopt, nullptr, nullptr},  // words that are no options are ignored
      {{"-"}, 2, nullptr, "unknown option '-'"},
      {{"--help"}, 0, help.c_str(), nullptr},
      {{"-h"}, 0, help.c_str(), nullptr},
      {{"--version"}, 0, version.c_str(), nullptr},
      {{"rom.bin", "--version", "--bogus"}, 0, version.c_str(), nullptr},
      {{"--bogus"}, 2, nullptr,
       "morvane: unknown option '--bogus': the program takes only --help, --version, --bench and --record (see"},
      {{"--bench", "--record"}, 2, nullptr, "cannot use '--record' with the other window's option"},
      {{"--record=", "--help"}, 2, nullptr, "morvane: '--record=' names no file: give the record's path"},
      {{"--bench", "--version"}, 0, version.c_str(), nullptr},
      {{"-platform", "xcb"}, 2, nullptr, "unknown option '-platform'"},
      {{"--bogus", "--help"}, 2, nullptr, "(see morvane --help)\n"},
      {{"-\x1b[2J"}, 2, nullptr, "unknown option '-\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    // Only the first word labels a failing case, and "(none)" stands for the empty command line.
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    const Answer answer = Answered(c.args);
    EXPECT_EQ(answer.exitCode, c.exitCode) << shown;
    if (c.outStart == nullptr) {
      EXPECT_EQ(answer.out, "") << shown;
    } else {
      // rfind with position 0 can only match at the start, so this is a prefix test: help and
      // version need only begin their output as expected.
      EXPECT_EQ(answer.out.rfind(c.outStart, 0), 0u) << shown << ": " << answer.out;
    }
    if (c.errHas == nullptr) {
      EXPECT_EQ(answer.err, "") << shown;
    } else {
      // Errors are checked by substring, so each case pins only the part of the message that
      // matters to it.
      EXPECT_NE(answer.err.find(c.errHas), std::string::npos) << shown << ": " << answer.err;
    }
  }
}

// Every case here leaves the exit code empty, so the start request is the whole answer: a repeated
// --bench is accepted, and --record takes its file from the next word or from after '=', with an
// empty path when none is given.
TEST(CommandLine, BenchAndRecordChooseTheWindowAndTheRecordsFile) {
  struct Case {
    std::vector<const char*> args;
    StartWindow window;
    const char* recordFile;
  } const cases[] = {
      {{}, StartWindow::ControlPanel, ""},
      {{"rom.bin"}, StartWindow::ControlPanel, ""},
      {{"--bench"}, StartWindow::Bench, ""},
      {{"--bench", "--bench"}, StartWindow::Bench, ""},
      {{"--record"}, StartWindow::Record, ""},
      {{"--record", "old.jsonl"}, StartWindow::Record, "old.jsonl"},
      {{"--record=old.jsonl"}, StartWindow::Record, "old.jsonl"},
  };
  for (const Case& c : cases) {
    const Answer answer = Answered(c.args);
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    // The error text is printed on failure to show why a start that was expected got refused.
    EXPECT_EQ(answer.exitCode, std::nullopt) << shown << ": " << answer.err;
    EXPECT_EQ(answer.start.window, c.window) << shown;
    EXPECT_EQ(answer.start.recordFile, c.recordFile) << shown;
  }
}

}  // namespace morvane
