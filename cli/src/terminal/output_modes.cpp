// SPDX-License-Identifier: GPL-3.0-or-later
// The four kinds of output: terminal bars, plain lines, quiet, JSON lines.

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

#include "catalogue/variants.h"
#include "cli/exit_codes.h"
#include "catalogue/rom_image.h"
#include "cli/output.h"
#include "catalogue/variants.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::uint32_t Percent(std::uint32_t done, std::uint32_t total) {
  return total == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{done} * 100 / total);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// A successful upgrade's message and the warning not to switch off, on one line.
std::string WithWarning(const PortResult& r) { return r.warning.empty() ? r.message : r.message + " " + r.warning; }

// `portColumns` limits a port's name and `columns` the rows, for a terminal's width;
// the messages stay whole.
std::string Summary(const std::vector<PortResult>& results, std::size_t portColumns = SIZE_MAX,
                    std::size_t columns = SIZE_MAX) {
  std::string text = "summary:";
  for (const PortResult& r : results) {
    const std::string entry = "  " + ShortenMiddle(TerminalText(r.port), portColumns) + ": " +
                              (r.exitCode == EXIT_OK ? "ok" : "failed") + " - " + TerminalText(FirstLine(r.message));
    text += '\n';
    text += WrapColumns(entry, columns, "    ");
  }
  return text + "\n";
}

// "morvane-cli: PORT: message", the form of every message the program prints.
std::string Message(const std::string& port, const std::string& text) {
  return "morvane-cli: " + TerminalText(port) + ": " + TerminalLines(text) + "\n";
}

class QuietOutput : public Output {
 public:
  explicit QuietOutput(OutputStreams s) : streams(s) {}

 protected:
  void OnResult(const Line&, const PortResult& r) override {
    if (r.exitCode != EXIT_OK) {
      streams.err << Message(r.port, r.message) << std::flush;
    } else if (r.operation == "upgrade" && !r.warning.empty()) {
      // The warning not to switch off matters more than anything else said.
      streams.err << Message(r.port, r.warning) << std::flush;
    }
  }

  OutputStreams streams;
};

class PlainOutput : public Output {
 public:
  explicit PlainOutput(OutputStreams s) : streams(s) {}

 protected:
  void OnStart(const Line& line) override {
    shownTenth[line.port] = 0;
    // No blocks yet: the operation waits for the receiver to answer.
    const std::string what = line.total == 0 ? ": waiting for the receiver"
                                             : " of " + std::to_string(line.total) + " blocks";
    streams.err << TerminalText(line.port) << ": " << line.operation << what << "\n" << std::flush;
  }
  // One line per tenth of the way: a log stays short, a script still sees it move.
  void OnProgress(const Line& line) override {
    const std::uint32_t tenth = Percent(line.done, line.total) / 10;
    if (tenth <= shownTenth[line.port]) return;
    shownTenth[line.port] = tenth;
    const double seconds = Seconds(line.started);
    streams.err << TerminalText(line.port) << ": " << line.done << "/" << line.total << " blocks "
                << Percent(line.done, line.total) << "% " << RateText(BytesPerSecond(line.bytes, seconds))
                << " " << DurationText(SecondsLeft(line.done, line.total, seconds)) << " left\n"
                << std::flush;
  }
  void OnNote(const Line& line, const std::string& text) override {
    streams.err << Message(line.port, text) << std::flush;
  }
  void OnResult(const Line&, const PortResult& r) override {
    streams.err << Message(r.port, WithWarning(r)) << std::flush;
  }
  void OnFinish(const std::vector<PortResult>& results) override {
    if (results.size() > 1) streams.err << Summary(results) << std::flush;
  }

  OutputStreams streams;
  std::map<std::string, std::uint32_t> shownTenth;
};

class BarOutput : public Output {
 public:
  explicit BarOutput(OutputStreams s) : streams(s) {}

 protected:
  // Redraws are limited, so a fast link costs no terminal time per block.
  static constexpr auto REDRAW_PERIOD = std::chrono::milliseconds(100);

  void OnBegin() override { Draw(true); }
  void OnStart(const Line&) override { Draw(true); }
  void OnProgress(const Line&) override { Draw(false); }
  void OnNote(const Line& line, const std::string& text) override {
    notes.push_back(TerminalText(line.port) + ": " + TerminalLines(text));
    Draw(true);
  }
  // In the bar's place, redrawn away as the bars are: never left above them.
  void OnPassing(const Line&) override { Draw(true); }
  void OnResult(const Line&, const PortResult& r) override {
    if (lines.size() == 1) {
      // One port: its result takes the bar's place, whole, as the plain lines have it.
      notes.push_back(Message(r.port, WithWarning(r)));
      notes.back().pop_back();
    } else {
      // Several: the bar keeps what fits, the summary the first line, and a note the rest.
      if (r.message.find_first_of("\r\n") != std::string::npos) {
        notes.push_back(TerminalText(r.port) + ":\n" + TerminalLines(r.message));
      }
      if (!r.warning.empty()) notes.push_back(TerminalText(r.port) + ": " + TerminalLines(r.warning));
    }
    Draw(true);
  }
  void OnFinish(const std::vector<PortResult>& results) override {
    Draw(true);
    if (results.size() > 1) streams.err << Summary(results, std::max<std::size_t>(12, Width() / 3), Width() - 1);
    streams.err << std::flush;
  }

  std::size_t Width() const {
    const int columns = streams.columns != nullptr ? streams.columns() : 0;
    return columns >= 20 ? static_cast<std::size_t>(columns) : 80;
  }

  // One bar line in fewer than `width` columns: the parts that matter least go first.
  std::string Text(const Line& line, std::size_t width) const {
    const std::size_t room = width - 1;  // the last column would wrap on some terminals
    const std::string port = ShortenMiddle(TerminalText(line.port), std::max<std::size_t>(12, room / 3));
    const std::string head = port + "  " + line.operation + "  ";
    if (!line.status.empty()) return FitColumns(head + TerminalText(FirstLine(line.status)), room);
    if (!line.passing.empty()) return FitColumns(head + TerminalText(line.passing), room);
    if (line.total == 0) return FitColumns(head + "waiting for the receiver", room);
    const std::uint32_t percent = Percent(line.done, line.total);
    const double seconds = Seconds(line.started);
    const std::string counts = std::to_string(line.done) + "/" + std::to_string(line.total) + " blocks";
    const std::string rate = RateText(BytesPerSecond(line.bytes, seconds));
    const std::string left = DurationText(SecondsLeft(line.done, line.total, seconds)) + " left";
    const std::string pct = std::to_string(percent) + "%";
    const std::vector<std::vector<std::string>> layouts = {
        {pct, counts, rate, left}, {pct, counts, left}, {pct, left}, {pct}};
    for (const auto& parts : layouts) {
      std::string tail;
      for (const std::string& part : parts) tail += "  " + part;
      const std::size_t fixed = Columns(head) + tail.size() + 2;
      if (fixed + 10 > room) continue;
      const std::size_t bar = std::min<std::size_t>(24, room - fixed);
      const std::size_t filled = percent * bar / 100;
      return head + "[" + std::string(filled, '#') + std::string(bar - filled, '-') + "]" + tail;
    }
    return FitColumns(head + pct, room);
  }

  void Draw(bool force) {
    const auto now = Clock::now();
    if (!force && now - lastDraw < REDRAW_PERIOD) return;
    lastDraw = now;
    const std::size_t width = Width();
    // Back to the first bar, clearing row by row. A terminal that got narrower
    // may have wrapped the bars drawn for the old width onto more rows: go up
    // over all of them. Never "clear to the end of the screen": from the top
    // row, tmux takes that for a cleared screen and keeps the old one in its
    // history.
    std::size_t rows = 0;
    for (const std::size_t columns : drawnColumns) rows += std::max<std::size_t>(1, (columns + width - 1) / width);
    std::string frame = rows > 0 ? "\r" : "";
    for (std::size_t row = 0; row < rows; ++row) frame += "\x1b[A\x1b[2K";
    // Notes stay on screen above the bars, whole: never redrawn, so broken into rows at spaces.
    for (const std::string& note : notes) frame += WrapColumns(note, width - 1) + "\n";
    notes.clear();
    drawnColumns.clear();
    for (const Line& line : lines) {
      if (lines.size() == 1 && !line.status.empty()) continue;  // the note above says it in full
      const std::string text = Text(line, width);
      drawnColumns.push_back(Columns(text));
      frame += text + "\n";
    }
    streams.err << frame << std::flush;
  }

  OutputStreams streams;
  Clock::time_point lastDraw{};
  std::vector<std::size_t> drawnColumns;
  std::vector<std::string> notes;
};

class JsonOutput : public Output {
 public:
  explicit JsonOutput(OutputStreams s) : streams(s) {}

 protected:
  static JsonLine Head(const char* event, const std::string& port) {
    JsonLine line = JsonEvent(event);
    line.Text("port", port);
    return line;
  }
  void OnStart(const Line& line) override {
    streams.out << Head("start", line.port).Text("operation", line.operation).Number("total", line.total).Line()
                << std::flush;
  }
  void OnProgress(const Line& line) override {
    const double seconds = Seconds(line.started);
    const double left = SecondsLeft(line.done, line.total, seconds);
    streams.out << Head("progress", line.port)
                       .Text("operation", line.operation)
                       .Number("blocks", line.done)
                       .Number("total", line.total)
                       .Number("bytes", line.bytes)
                       .Number("bytes_per_second", static_cast<std::uint64_t>(BytesPerSecond(line.bytes, seconds)))
                       .Number("seconds_left", left < 0 ? -1 : static_cast<std::int64_t>(left + 0.5))
                       .Line()
                << std::flush;
  }
  void OnNote(const Line& line, const std::string& text) override {
    streams.out << Head("note", line.port).Text("text", text).Line() << std::flush;
  }
  void OnResult(const Line&, const PortResult& r) override {
    JsonLine json = Head("result", r.port);
    json.Text("operation", r.operation)
        .Bool("ok", r.exitCode == EXIT_OK)
        .Number("exit_code", r.exitCode)
        .Text("message", r.message);
    if (!r.warning.empty()) json.Text("warning", r.warning);
    if (!r.file.empty()) json.Text("file", r.file);
    if (r.variant >= 0) json.Number("variant", r.variant).Text("variant_name", DisplayName(r.variant));
    if (r.operation == "identify" && r.variant >= 0) {
      json.Text("family", FamilyName(r.variant))
          .Text("flash", FlashName(r.variant))
          .Number("total", BlockCount(r.variant))
          .Number("bytes", std::uint64_t{BlockCount(r.variant)} * ROM_BLOCK_SIZE);
    }
    json.Number("blocks", r.blocks);
    if (r.receiverWritten >= 0) json.Bool("receiver_written", r.receiverWritten != 0);
    if (!r.sha256.empty()) json.Text("sha256", r.sha256);
    if (!r.imageSha256.empty()) json.Text("image_sha256", r.imageSha256);
    if (!r.receiverSha256.empty()) json.Text("receiver_sha256", r.receiverSha256);
    if (r.verified >= 0) json.Bool("verified", r.verified != 0);
    if (r.operation == "verify" || r.verified >= 0) {
      json.Number("first_difference", r.firstDifference).Number("differing_blocks", r.differingBlocks);
    }
    streams.out << json.Line() << std::flush;
  }

  OutputStreams streams;
};

}  // namespace

namespace {

std::unique_ptr<Output> OutputFor(OutputMode mode, OutputStreams streams) {
  switch (mode) {
    case OutputMode::Quiet: return std::make_unique<QuietOutput>(streams);
    case OutputMode::Json: return std::make_unique<JsonOutput>(streams);
    case OutputMode::Normal: break;
  }
  if (streams.errIsTerminal) return std::make_unique<BarOutput>(streams);
  return std::make_unique<PlainOutput>(streams);
}

}  // namespace

double SecondsLeft(std::uint32_t done, std::uint32_t total, double seconds) {
  if (done == 0 || total <= done) return done >= total && total > 0 ? 0.0 : -1.0;
  return seconds / done * (total - done);
}

std::unique_ptr<Output> MakeOutput(OutputMode mode, OutputStreams streams) {
  std::unique_ptr<Output> output = OutputFor(mode, streams);
  output->Observe(streams.observer);
  return output;
}

}  // namespace morvane
