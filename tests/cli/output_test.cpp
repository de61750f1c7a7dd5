// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the output: SHA-256, JSON strings, rates and times, and the
// output kinds on one made-up run.

#include <cctype>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli_fixture.h"

namespace morvane {

namespace {


// Exercises the output layer: JSON string escaping, rate and duration texts, name shortening and
// terminal escaping, and the output object that MakeOutput builds for each mode. Tests drive that
// object in the order Begin, Start, Progress, Result or Passing or Note, then Finish, and read
// what it wrote to the two string streams. terminalColumns is shared by every test: TestColumns
// hands it to the output as its width source, so a test sets it before drawing and may change it
// mid-run. Rows and ScreenAfter turn the written bytes into rows of text, the first as written and
// the second as a terminal would leave them after cursor moves.
TEST(CliJson, StringsEscapeQuotesBackslashesAndControlBytesAndKeepUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("one\r\ntwo\t\x01"), "\"one\\r\\ntwo\\t\\u0001\"");
  EXPECT_EQ(JsonString("no answer！"), "\"no answer！\"");
}

TEST(CliOutput, RateAndTimeLeftTexts) {
  // 11520 bytes a second is 11.25 KiB/s, shown with one decimal; 65.4 s is 1 minute 5 seconds, the
  // fraction dropped.
  EXPECT_EQ(RateText(11520.0), "11.2 KiB/s");
  EXPECT_EQ(DurationText(65.4), "1:05");
  // A negative time, here -1, is shown as the placeholder "-:--".
  EXPECT_EQ(DurationText(-1), "-:--");
}

// One port through start, progress and a result, in each kind of output.
CliRun Drive(OutputMode mode, bool terminal, int exitCode) {
  std::ostringstream out;
  std::ostringstream err;
  // Two string streams stand for standard output and standard error; `terminal` chooses redrawn
  // bars over plain lines.
  auto output = MakeOutput(mode, OutputStreams{out, err, terminal});
  output->Begin({"COM1", "COM2"}, "read");
  output->Start("COM1", "read", 10);
  // Ten progress steps of 4096 bytes a block, so each step is one tenth of the run.
  for (std::uint32_t i = 1; i <= 10; ++i) output->Progress("COM1", i, 10, i * 4096ULL);
  PortResult result;
  result.port = "COM1";
  result.operation = "read";
  result.exitCode = exitCode;
  result.message = exitCode == EXIT_OK ? "10/10 blocks read" : "no answer！";
  output->Result(result);
  // The second port's result is a copy with only the port changed, so both share the exit code and
  // message.
  PortResult other = result;
  other.port = "COM2";
  output->Result(other);
  // Finish receives both results, which the normal output lists in its summary.
  output->Finish({result, other});
  return {0, out.str(), err.str()};
}

TEST(CliOutput, PlainLinesGoToStandardErrorATenthAtATimeWithASummary) {
  const CliRun run = Drive(OutputMode::Normal, false, EXIT_OK);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("COM1: read of 10 blocks\n"), std::string::npos);
  // Ten progress calls give lines at tenths; the fifth reads 5/10 and 50%.
  EXPECT_NE(run.err.find("COM1: 5/10 blocks 50%"), std::string::npos);
  EXPECT_NE(run.err.find("morvane-cli: COM1: 10/10 blocks read\n"), std::string::npos);
  EXPECT_NE(run.err.find("summary:\n  COM1: ok"), std::string::npos);
  // Without a terminal, no escape sequence is written at all.
  EXPECT_EQ(run.err.find("\x1b["), std::string::npos);
}

TEST(CliOutput, ATerminalGetsOneRedrawnBarPerPort) {
  const CliRun run = Drive(OutputMode::Normal, true, EXIT_OK);
  // A carriage return, then up and clear once per bar: two ports were begun, so two bars are
  // redrawn.
  EXPECT_NE(run.err.find("\r\x1b[A\x1b[2K\x1b[A\x1b[2K"), std::string::npos);  // back over both bars
  EXPECT_NE(run.err.find("COM1  read  ["), std::string::npos);
  EXPECT_NE(run.err.find("COM2  read  10/10 blocks read"), std::string::npos);
}

TEST(CliOutput, QuietShowsOnlyFailures) {
  // With quiet output, a successful run writes nothing; a failing one writes only each port's
  // message.
  EXPECT_EQ(Drive(OutputMode::Quiet, true, EXIT_OK).err, "");
  EXPECT_EQ(Drive(OutputMode::Quiet, true, EXIT_RECEIVER).err,
            "morvane-cli: COM1: no answer！\nmorvane-cli: COM2: no answer！\n");
}

TEST(CliOutput, JsonIsOneObjectPerLineOnStandardOutput) {
  // Even a failing run writes nothing to standard error in JSON mode.
  const CliRun run = Drive(OutputMode::Json, true, EXIT_RECEIVER);
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  std::string line;
  int progress = 0;
  int results = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.front(), '{');
    ASSERT_EQ(line.back(), '}');
    if (line.find("\"event\":\"progress\"") != std::string::npos) ++progress;
    if (line.find("\"event\":\"result\"") != std::string::npos) {
      ++results;
      // The expectation takes EXIT_RECEIVER to be written as exit code 1, and the fullwidth
      // character passes unescaped.
      EXPECT_NE(line.find("\"ok\":false,\"exit_code\":1,\"message\":\"no answer！\""), std::string::npos);
    }
  }
  // Unlike the plain tenths, each of the ten Progress calls gets its own JSON line.
  EXPECT_EQ(progress, 10);
  EXPECT_EQ(results, 2);
}

// Read through TestColumns at each draw, so a change here takes effect on the output's next write.
int terminalColumns = 80;
int TestColumns() { return terminalColumns; }

// The rows a terminal shows: escape sequences dropped, split at line feeds.
std::vector<std::string> Rows(const std::string& text) {
  // Starts with one empty row so text before the first line feed has a place.
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    // Carriage returns are dropped and cursor moves ignored, so each redrawn frame adds rows
    // instead of replacing old ones.
    if (text[i] == '\r') continue;
    if (text[i] == '\n') {
      rows.emplace_back();
      continue;
    }
    rows.back() += text[i];
  }
  return rows;
}

TEST(CliOutput, BarsFitTheTerminalsWidthAndFollowItsChanges) {
  const std::string longPort = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX3YZ-if00-port0";
  for (const int width : {30, 60, 200}) {
    terminalColumns = width;
    std::ostringstream out;
    std::ostringstream err;
    auto output = MakeOutput(OutputMode::Normal, OutputStreams{out, err, true, TestColumns});
    output->Begin({longPort, "COM2", "/dev/ttyUSB1"}, "read");
    for (const std::string& port : {longPort, std::string("COM2"), std::string("/dev/ttyUSB1")}) {
      output->Start(port, "read", 256);
      output->Progress(port, 100, 256, 100 * 4096ULL);
    }
    for (const std::string& row : Rows(err.str())) {
      // Every row, port name included, must stay at least one column narrower than the terminal.
      EXPECT_LT(row.size(), static_cast<std::size_t>(width)) << width << ": " << row;
    }
    if (width == 200) {
      // At 200 columns the path fits whole; 100 of 256 blocks is 39%, and 9 of the bar's 24 cells
      // are filled.
      EXPECT_NE(err.str().find(longPort + "  read  [#########---------------]  39%  100/256 blocks"), std::string::npos)
          << err.str();
    } else {
      EXPECT_NE(err.str().find("..."), std::string::npos) << err.str();  // the long name, shortened in its middle
    }
  }
  // 20 columns: six of the head, three dots and eleven of the tail make exactly 20; a name that
  // already fits is unchanged.
  EXPECT_EQ(ShortenMiddle("/dev/serial/by-id/usb-X-if00-port0", 20), "/dev/s...-if00-port0");
  EXPECT_EQ(ShortenMiddle("COM1", 20), "COM1");
}

// A name with characters of several bytes, or of two columns, is cut between
// characters and measured in columns, at every width.
TEST(CliDisplayText, ShortenMiddleCutsBetweenCharactersAndCountsColumns) {
  // The 21-column name shrinks to 12: "/ho" (3), "..." (3) and "er/pty" (6), with each ä counted
  // as one column though it is two bytes.
  EXPECT_EQ(ShortenMiddle("/home/\xC3\xA4rger/\xC3\xA4rger/pty", 12), "/ho...er/pty");
  EXPECT_EQ(ShortenMiddle("\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 7), "\xC3\xA4\xC3\xA4...\xC3\xA4\xC3\xA4");
  // Each fullwidth ！ is two columns: "ab" (2), "..." (3) and "！cd" (4) make 9 columns of the
  // original 14.
  EXPECT_EQ(ShortenMiddle("ab！！！！！cd", 9), "ab...！cd");
  for (const std::string& name : {std::string("/tmp/morvane/\xC3\xA4rger/\xC3\xA4rger/\xC3\xA4rger/ttyUSB0"),
                                 std::string("/dev/\xE5\x8F\xB0\xE5\x8F\xB0\xE5\x8F\xB0！！！-port0")}) {
    // Every width from 1 up to one past the full width, so the widths where nothing is cut are
    // covered too.
    for (std::size_t width = 1; width < Columns(name) + 2; ++width) {
      const std::string shown = ShortenMiddle(name, width);
      EXPECT_LE(Columns(shown), width) << name << " at " << width << ": " << shown;
      EXPECT_EQ(JsonString(shown).find("\\udc"), std::string::npos) << name << " at " << width << ": " << shown;
    }
  }
}

TEST(CliDisplayText, ControlCharactersAndStrayBytesAreWrittenOutValidUtf8Passes) {
  struct Case {
    std::string text;
    const char* asText;   // TerminalText: one name, one field
    const char* asLines;  // TerminalLines: a message of several lines
  };
  const Case cases[] = {
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {"\xC3\xA4rger \xC3", "\xC3\xA4rger \\xc3", "\xC3\xA4rger \\xc3"},
      {"\xC2\x9B" "2J", "\\u009b2J", "\\u009b2J"},  // C1 CSI, as UTF-8
      {"\x9B" "2J", "\\x9b2J", "\\x9b2J"},          // the same as a stray byte
      {"tab\there\x7F", "tab\\x09here\\x7f", "tab\\x09here\\x7f"},
      {"one\r\ntwo\nthree\rfour", "one\\x0d\\x0atwo\\x0athree\\x0dfour", "one\ntwo\nthree\\x0dfour"},
      {"no answer！ \\.\\COM12", "no answer！ \\.\\COM12", "no answer！ \\.\\COM12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalText(c.text), c.asText) << c.text;
    EXPECT_EQ(TerminalLines(c.text), c.asLines) << c.text;
  }
}

TEST(CliOutput, AfterANarrowingTheBarsGoBackOverEveryRowTheOldOnesWrappedTo) {
  terminalColumns = 200;
  std::ostringstream out;
  std::ostringstream err;
  auto output = MakeOutput(OutputMode::Normal, OutputStreams{out, err, true, TestColumns});
  output->Begin({"COM1", "COM2", "COM3"}, "read");
  for (const char* port : {"COM1", "COM2", "COM3"}) output->Start(port, "read", 256);
  for (const char* port : {"COM1", "COM2", "COM3"}) output->Progress(port, 10, 256, 40960);
  const std::vector<std::string> wide = Rows(err.str());
  // The last frame's three bars, each wider than 70 columns.
  ASSERT_GE(wide.size(), 4u);
  std::size_t rows = 0;
  // The last four rows are the three bars and the empty row after the final line feed.
  for (std::size_t i = wide.size() - 4; i < wide.size() - 1; ++i) {
    ASSERT_GT(wide[i].size(), 70u) << wide[i];
    // Rows each bar takes once wrapped at 70 columns, rounded up: an 80-column bar takes 2.
    rows += (wide[i].size() + 69) / 70;
  }
  terminalColumns = 70;
  err.str("");
  // The next write after the narrowing must first go back over every row the wide bars now fill.
  output->Note("COM1", "resized");
  // Up and clear, row by row: "clear to the end of the screen" from the top row
  // makes tmux keep the old screen in its history, a pile of stale bars.
  std::string clear = "\r";
  for (std::size_t i = 0; i < rows; ++i) clear += "\x1b[A\x1b[2K";
  EXPECT_EQ(err.str().rfind(clear + "COM1: resized\n", 0), 0u) << err.str();
  EXPECT_EQ(err.str().find("\x1b[J"), std::string::npos);
  for (const std::string& row : Rows(err.str())) EXPECT_LT(row.size(), 70u) << row;
}

TEST(CliOutput, TheFirstFrameNamesTheOperationWhileTheReceiverIsAwaited) {
  std::ostringstream out;
  std::ostringstream err;
  auto output = MakeOutput(OutputMode::Normal, OutputStreams{out, err, true, TestColumns});
  // Set after MakeOutput; it still applies, since the width is read when the frame is drawn.
  terminalColumns = 80;
  output->Begin({"COM1"}, "upgrade");
  // Before any Start, the first frame already names the operation and says the receiver is
  // awaited.
  EXPECT_EQ(err.str(), "COM1  upgrade  waiting for the receiver\n");
}

// The rows of a run's end joined again, without their indents: what a reader
// sees, wherever a row was broken.
std::string Joined(const std::vector<std::string>& rows) {
  // Rows of spaces only are skipped; the rest are joined with single spaces, so a message broken
  // at spaces reads whole again.
  std::string text;
  for (const std::string& row : rows) {
    const std::size_t start = row.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    if (!text.empty()) text += ' ';
    text += row.substr(start);
  }
  return text;
}

TEST(CliOutput, OnePortsResultAndWarningArePrintedWholeBelowTheBarAtAnyWidth) {
  struct Case {
    const char* operation;
    int exitCode;
    const char* message;
    const char* warning;
  };
  const Case cases[] = {
      {"upgrade", EXIT_RECEIVER,
       "no answer1！ (the receiver did not answer block 21 within 3 s). 20/256 blocks written: the receiver now holds "
       "incomplete software; upgrade it again before you switch it off.",
       ""},
      {"upgrade", EXIT_INTERRUPTED,
       "interrupted. 13/256 blocks written: the receiver now holds incomplete software; upgrade it again before you "
       "switch it off.",
       ""},
      {"upgrade", EXIT_OK, "256/256 blocks sent.", "The receiver restarts now: do not switch it off."},
      {"read", EXIT_OK, "256/256 blocks read into /home/technician/backups/receiver-in-the-shop/rom.bin", ""},
  };
  const std::string port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX3YZ-if00-port0";
  for (const int width : {20, 40, 80}) {
    for (const Case& c : cases) {
      terminalColumns = width;
      std::ostringstream out;
      std::ostringstream err;
      auto output = MakeOutput(OutputMode::Normal, OutputStreams{out, err, true, TestColumns});
      output->Begin({port}, c.operation);
      output->Start(port, c.operation, 256);
      output->Progress(port, 20, 256, 20 * 4096ULL);
      PortResult result;
      result.port = port;
      result.operation = c.operation;
      result.exitCode = c.exitCode;
      result.message = c.message;
      result.warning = c.warning;
      output->Result(result);
      output->Finish({result});
      // The expected text: prefix, port and message, then the warning after one space when there
      // is one.
      const std::string said = "morvane-cli: " + port + ": " + c.message + (c.warning[0] != '\0' ? " " : "") + c.warning;
      const std::vector<std::string> rows = Rows(err.str());
      EXPECT_NE(Joined(rows).find(said), std::string::npos) << width << ":\n" << err.str();
      // Broken at spaces only: the long device path stays whole, for copying.
      for (const std::string& row : rows) {
        // Only rows that can break, those with a space and without the unbreakable path, must fit
        // the width.
        if (row.find(' ') != std::string::npos && row.find(port) == std::string::npos) {
          EXPECT_LT(Columns(row), static_cast<std::size_t>(width)) << row;
        }
      }
    }
  }
}

TEST(CliOutput, SeveralPortsEndWithTheirWholeMessagesInTheSummary) {
  terminalColumns = 40;
  std::ostringstream out;
  std::ostringstream err;
  auto output = MakeOutput(OutputMode::Normal, OutputStreams{out, err, true, TestColumns});
  output->Begin({"COM1", "COM2"}, "read");
  const std::string message = "no answer！ (the receiver sent nothing for 3 s after block 10 of 256)";
  std::vector<PortResult> results;
  for (const char* port : {"COM1", "COM2"}) {
    PortResult result;
    result.port = port;
    result.operation = "read";
    result.exitCode = EXIT_RECEIVER;
    result.message = message;
    output->Result(result);
    results.push_back(result);
  }
  output->Finish(results);
  // At 40 columns the summary still holds the whole message, broken into rows that Joined puts
  // back.
  EXPECT_NE(Joined(Rows(err.str())).find("COM2: failed - " + message), std::string::npos) << err.str();
}

// Names and messages from outside, with escape codes as a process may name
// itself, reach no sink raw: only the bars' own moves and clears are sent.
TEST(CliOutput, EscapeCodesInNamesAndMessagesAreWrittenOutInEveryTextOutput) {
  // An erase-screen sequence and a stray 0xC3 byte inside the port's name.
  const std::string port = "/tmp/\x1b[2J\xC3";
  terminalColumns = 80;
  const std::string message = "open port error! (busy: in use by \x1b]0;owned\x07\x1b[2J pid 7)";
  // Both plain and terminal writing, in both normal and quiet modes, must escape the same texts.
  for (const bool terminal : {false, true}) {
    for (const OutputMode mode : {OutputMode::Normal, OutputMode::Quiet}) {
      std::ostringstream out;
      std::ostringstream err;
      auto output = MakeOutput(mode, OutputStreams{out, err, terminal, TestColumns});
      output->Begin({port, "COM2"}, "connect");
      output->Note(port, message);
      PortResult result;
      result.port = port;
      result.operation = "connect";
      result.exitCode = EXIT_PORT;
      result.message = message;
      output->Result(result);
      output->Finish({result, result});
      const std::string text = err.str();
      const std::string shown = Joined(Rows(text));
      EXPECT_NE(shown.find("in use by \\x1b]0;owned\\x07\\x1b[2J pid 7"), std::string::npos) << text;
      EXPECT_NE(shown.find("/tmp/\\x1b[2J\\xc3"), std::string::npos) << text;
      EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
      // Every ESC left must start one of the bars' own sequences: up a row (ESC[A) or clear the
      // row (ESC[2K).
      for (std::size_t at = text.find('\x1b'); at != std::string::npos; at = text.find('\x1b', at + 1)) {
        const std::string code = text.substr(at + 1, 3);
        EXPECT_TRUE(code.rfind("[A", 0) == 0 || code == "[2K") << "ESC" << code << " in " << text;
      }
    }
  }
}

}  // namespace

}  // namespace morvane

namespace morvane {

namespace {

// What a terminal shows after `text`: rows as the cursor leaves them, for the
// codes the bars use (carriage return, up a row, clear the row).
std::vector<std::string> ScreenAfter(const std::string& text) {
  // Unlike Rows, follows the cursor: redrawn rows replace what they overwrite, as on screen.
  std::vector<std::string> screen(1);
  std::size_t row = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\x1b[A") == 0) {
      // Going up from the top row stays on row 0.
      row = row > 0 ? row - 1 : 0;
      // Skips the rest of the sequence; the loop's ++i skips its last byte.
      i += 2;
    } else if (text.compare(i, 4, "\x1b[2K") == 0) {
      screen[row].clear();
      i += 3;
    } else if (text[i] == '\n') {
      // A new row is added only when the cursor moves past the last one.
      if (++row == screen.size()) screen.emplace_back();
    } else if (text[i] != '\r') {
      screen[row] += text[i];
    }
  }
  return screen;
}

}  // namespace

// "all blocks in; checking the line" is a passing state: in the bar's place
// while it lasts, gone with the result, as the bars are; the plain lines and
// JSON say it as a note.
TEST(CliOutput, APassingStateTakesTheBarsPlaceAndLeavesWithTheResult) {
  terminalColumns = 80;
  for (const std::size_t ports : {1u, 2u}) {
    std::ostringstream out;
    std::ostringstream err;
    auto output = MakeOutput(OutputMode::Normal, OutputStreams{out, err, true, TestColumns});
    const std::vector<std::string> names = {"COM1", "COM2"};
    // The first `ports` names: one port, then two.
    const std::vector<std::string> used(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(ports));
    output->Begin(used, "read");
    for (const std::string& port : used) {
      output->Start(port, "read", 256);
      // Every block in, then the passing state takes the bar's place.
      output->Progress(port, 256, 256, 256 * 4096ULL);
      output->Passing(port, "all blocks in; checking the line (3 s)");
    }
    std::vector<std::string> screen = ScreenAfter(err.str());
    std::string shown;
    for (const std::string& row : screen) shown += row + "\n";
    EXPECT_NE(shown.find("COM1  read  all blocks in; checking the line (3 s)"), std::string::npos) << shown;
    std::vector<PortResult> results;
    for (const std::string& port : used) {
      PortResult result = MakeResult("read", EXIT_OK, "256/256 blocks read into rom.bin");
      result.port = port;
      output->Result(result);
      results.push_back(result);
    }
    output->Finish(results);
    screen = ScreenAfter(err.str());
    shown.clear();
    for (const std::string& row : screen) shown += row + "\n";
    // After the results and Finish, the passing text is gone from the final screen.
    EXPECT_EQ(shown.find("checking the line"), std::string::npos) << ports << " ports:\n" << shown;
    EXPECT_NE(shown.find("256/256 blocks read into rom.bin"), std::string::npos) << shown;
  }
  std::ostringstream out;
  std::ostringstream err;
  // No terminal and no width source: plain lines only.
  auto plain = MakeOutput(OutputMode::Normal, OutputStreams{out, err, false});
  plain->Begin({"COM1"}, "read");
  plain->Passing("COM1", "all blocks in; checking the line (3 s)");
  // In plain output the passing state appears as a prefixed note line.
  EXPECT_NE(err.str().find("morvane-cli: COM1: all blocks in; checking the line (3 s)\n"), std::string::npos);
}

}  // namespace morvane
