// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the output: SHA-256, JSON strings, rates and times, and the
// output kinds on one made-up run.

#include <cctype>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli_fixture.h"

namespace morvane {

namespace {


TEST(CliJson, StringsEscapeQuotesBackslashesAndControlBytesAndKeepUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString("one\r\ntwo\t\x01"), "\"one\\r\\ntwo\\t\\u0001\"");
  EXPECT_EQ(JsonString("no answer！"), "\"no answer！\"");
}

TEST(CliOutput, RateAndTimeLeftTexts) {
  EXPECT_EQ(RateText(11520.0), "11.2 KiB/s");
  EXPECT_EQ(DurationText(65.4), "1:05");
  EXPECT_EQ(DurationText(-1), "-:--");
}

// One port through start, progress and a result, in each kind of output.
CliRun Drive(OutputMode mode, bool terminal, int exitCode) {
  std::ostringstream out;
  std::ostringstream err;
  auto output = MakeOutput(mode, OutputStreams{out, err, terminal});
  output->Begin({"COM1", "COM2"});
  output->Start("COM1", "read", 10);
  for (std::uint32_t i = 1; i <= 10; ++i) output->Progress("COM1", i, 10, i * 4096ULL);
  PortResult result;
  result.port = "COM1";
  result.operation = "read";
  result.exitCode = exitCode;
  result.message = exitCode == EXIT_OK ? "10/10 blocks read" : "no answer！";
  output->Result(result);
  PortResult other = result;
  other.port = "COM2";
  output->Result(other);
  output->Finish({result, other});
  return {0, out.str(), err.str()};
}

TEST(CliOutput, PlainLinesGoToStandardErrorATenthAtATimeWithASummary) {
  const CliRun run = Drive(OutputMode::Normal, false, EXIT_OK);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("COM1: read of 10 blocks\n"), std::string::npos);
  EXPECT_NE(run.err.find("COM1: 5/10 blocks 50%"), std::string::npos);
  EXPECT_NE(run.err.find("morvane-cli: COM1: 10/10 blocks read\n"), std::string::npos);
  EXPECT_NE(run.err.find("summary:\n  COM1: ok"), std::string::npos);
  EXPECT_EQ(run.err.find("\x1b["), std::string::npos);
}

TEST(CliOutput, ATerminalGetsOneRedrawnBarPerPort) {
  const CliRun run = Drive(OutputMode::Normal, true, EXIT_OK);
  EXPECT_NE(run.err.find("\x1b[2A"), std::string::npos);  // back over both bars
  EXPECT_NE(run.err.find("COM1  read  ["), std::string::npos);
  EXPECT_NE(run.err.find("COM2  read  10/10 blocks read"), std::string::npos);
}

TEST(CliOutput, QuietShowsOnlyFailures) {
  EXPECT_EQ(Drive(OutputMode::Quiet, true, EXIT_OK).err, "");
  EXPECT_EQ(Drive(OutputMode::Quiet, true, EXIT_RECEIVER).err,
            "morvane-cli: COM1: no answer！\nmorvane-cli: COM2: no answer！\n");
}

TEST(CliOutput, JsonIsOneObjectPerLineOnStandardOutput) {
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
      EXPECT_NE(line.find("\"ok\":false,\"exit_code\":1,\"message\":\"no answer！\""), std::string::npos);
    }
  }
  EXPECT_EQ(progress, 10);
  EXPECT_EQ(results, 2);
}

int terminalColumns = 80;
int TestColumns() { return terminalColumns; }

// The rows a terminal shows: escape sequences dropped, split at line feeds.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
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
    output->Begin({longPort, "COM2", "/dev/ttyUSB1"});
    for (const std::string& port : {longPort, std::string("COM2"), std::string("/dev/ttyUSB1")}) {
      output->Start(port, "read", 256);
      output->Progress(port, 100, 256, 100 * 4096ULL);
    }
    for (const std::string& row : Rows(err.str())) {
      EXPECT_LT(row.size(), static_cast<std::size_t>(width)) << width << ": " << row;
    }
    if (width == 200) {
      EXPECT_NE(err.str().find(longPort + "  read  [#########---------------]  39%  100/256 blocks"), std::string::npos)
          << err.str();
    } else {
      EXPECT_NE(err.str().find("..."), std::string::npos) << err.str();  // the long name, shortened in its middle
    }
  }
  EXPECT_EQ(ShortenMiddle("/dev/serial/by-id/usb-X-if00-port0", 20), "/dev/s...-if00-port0");
  EXPECT_EQ(ShortenMiddle("COM1", 20), "COM1");
}

TEST(CliOutput, AfterANarrowingTheBarsGoBackOverEveryRowTheOldOnesWrappedTo) {
  terminalColumns = 200;
  std::ostringstream out;
  std::ostringstream err;
  auto output = MakeOutput(OutputMode::Normal, OutputStreams{out, err, true, TestColumns});
  output->Begin({"COM1", "COM2", "COM3"});
  for (const char* port : {"COM1", "COM2", "COM3"}) output->Start(port, "read", 256);
  for (const char* port : {"COM1", "COM2", "COM3"}) output->Progress(port, 10, 256, 40960);
  const std::vector<std::string> wide = Rows(err.str());
  // The last frame's three bars, each wider than 70 columns.
  ASSERT_GE(wide.size(), 4u);
  std::size_t rows = 0;
  for (std::size_t i = wide.size() - 4; i < wide.size() - 1; ++i) {
    ASSERT_GT(wide[i].size(), 70u) << wide[i];
    rows += (wide[i].size() + 69) / 70;
  }
  terminalColumns = 70;
  err.str("");
  output->Note("COM1", "resized");
  EXPECT_EQ(err.str().rfind("\r\x1b[" + std::to_string(rows) + "A\x1b[J", 0), 0u) << err.str();
  for (const std::string& row : Rows(err.str())) EXPECT_LT(row.size(), 70u) << row;
}

}  // namespace

}  // namespace morvane
