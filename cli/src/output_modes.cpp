// The four kinds of output: terminal bars, plain lines, quiet, JSON lines.

#include <algorithm>
#include <map>
#include <sstream>

#include "catalogue/variants.h"
#include "cli/exit_codes.h"
#include "cli/output.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time since `since` on the steady clock, in fractional seconds.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Returns -1 when the time left is unknown: nothing done yet, or no total. Returns 0 once done
// reaches total; otherwise it extrapolates at the rate so far. Example: 40 of 100 blocks in 20 s
// gives 20 / 40 * 60 = 30 s.
double SecondsLeft(std::uint32_t done, std::uint32_t total, double seconds) {
  if (done == 0 || total <= done) return done >= total && total > 0 ? 0.0 : -1.0;
  return seconds / done * (total - done);
}

std::uint32_t Percent(std::uint32_t done, std::uint32_t total) {
  // The product is taken in 64 bits, so done * 100 cannot overflow. A total of 0 gives 0%.
  return total == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{done} * 100 / total);
}

// Everything before the first CR or LF, or the whole text when it has neither.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// One line per port in the order given, each with only the first line of its message.
std::string Summary(const std::vector<PortResult>& results) {
  std::string text = "summary:";
  for (const PortResult& r : results) {
    text += "\n  " + r.port + ": " + (r.exitCode == EXIT_OK ? "ok" : "failed") + " - " + FirstLine(r.message);
  }
  return text + "\n";
}

// Prints nothing while work runs. Only a failed port's full message goes to the error stream.
class QuietOutput : public Output {
 public:
  explicit QuietOutput(OutputStreams s) : streams(s) {}

 protected:
  void OnResult(const Line&, const PortResult& r) override {
    if (r.exitCode != EXIT_OK) streams.err << r.port << ": " << r.message << "\n" << std::flush;
  }

  OutputStreams streams;
};

// One line per event on the error stream, with no cursor movement, so a log file or pipe reads in
// order.
class PlainOutput : public Output {
 public:
  explicit PlainOutput(OutputStreams s) : streams(s) {}

 protected:
  void OnStart(const Line& line) override {
    // Resetting the tenth lets a second operation on the same port report its progress again.
    shownTenth[line.port] = 0;
    streams.err << line.port << ": " << line.operation << " of " << line.total << " blocks\n" << std::flush;
  }
  // One line per tenth of the way: a log stays short, a script still sees it move.
  void OnProgress(const Line& line) override {
    // At 37% the tenth is 3. A line is printed only when the tenth rises past the last one shown,
    // so there are at most ten per operation, and 0% prints none.
    const std::uint32_t tenth = Percent(line.done, line.total) / 10;
    if (tenth <= shownTenth[line.port]) return;
    shownTenth[line.port] = tenth;
    const double seconds = Seconds(line.started);
    streams.err << line.port << ": " << line.done << "/" << line.total << " blocks "
                << Percent(line.done, line.total) << "% " << RateText(BytesPerSecond(line.bytes, seconds))
                << " " << DurationText(SecondsLeft(line.done, line.total, seconds)) << " left\n"
                << std::flush;
  }
  void OnNote(const Line& line, const std::string& text) override {
    streams.err << line.port << ": " << text << "\n" << std::flush;
  }
  void OnResult(const Line&, const PortResult& r) override {
    streams.err << r.port << ": " << r.message << "\n" << std::flush;
  }
  void OnFinish(const std::vector<PortResult>& results) override {
    // A single port's result line already says everything, so the summary needs more than one.
    if (results.size() > 1) streams.err << Summary(results) << std::flush;
  }

  OutputStreams streams;
  std::map<std::string, std::uint32_t> shownTenth;
};

// Redraws one bar per port in place with ANSI cursor escapes. Notes are printed above the bars,
// where they scroll up and stay.
class BarOutput : public Output {
 public:
  explicit BarOutput(OutputStreams s) : streams(s) {}

 protected:
  static constexpr int BAR_WIDTH = 24;
  // Redraws are limited, so a fast link costs no terminal time per block.
  static constexpr auto REDRAW_PERIOD = std::chrono::milliseconds(100);

  // Begin, start, note, result and finish draw at once; progress alone waits for the redraw
  // period.
  void OnBegin() override { Draw(true); }
  void OnStart(const Line&) override { Draw(true); }
  void OnProgress(const Line&) override { Draw(false); }
  void OnNote(const Line& line, const std::string& text) override {
    notes.push_back(line.port + ": " + text);
    Draw(true);
  }
  void OnResult(const Line&, const PortResult& r) override {
    // A bar shows only the message's first line, so a message of several lines is also printed
    // whole as a note above the bars.
    if (r.message.find_first_of("\r\n") != std::string::npos) notes.push_back(r.port + ":\n" + r.message);
    Draw(true);
  }
  void OnFinish(const std::vector<PortResult>& results) override {
    Draw(true);
    if (results.size() > 1) streams.err << Summary(results);
    streams.err << std::flush;
  }

  std::string Text(const Line& line) const {
    std::ostringstream text;
    text << line.port << "  " << line.operation << "  ";
    if (!line.status.empty()) {
      text << FirstLine(line.status);
      return text.str();
    }
    // A total of 0 means no block count is known yet.
    if (line.total == 0) {
      text << "waiting for the receiver";
      return text.str();
    }
    const std::uint32_t percent = Percent(line.done, line.total);
    // At 50%, 50 * 24 / 100 = 12 of the 24 cells are filled with '#'.
    const int filled = static_cast<int>(percent) * BAR_WIDTH / 100;
    const double seconds = Seconds(line.started);
    text << "[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '-') << "] " << percent << "%  "
         << line.done << "/" << line.total << " blocks  " << RateText(BytesPerSecond(line.bytes, seconds))
         << "  " << DurationText(SecondsLeft(line.done, line.total, seconds)) << " left";
    return text.str();
  }

  void Draw(bool force) {
    const auto now = Clock::now();
    // A forced draw skips the throttle but still resets its timer.
    if (!force && now - lastDraw < REDRAW_PERIOD) return;
    lastDraw = now;
    std::string frame;
    // Back to the first bar, then every bar and any new note below them.
    if (drawn > 0) frame += "\x1b[" + std::to_string(drawn) + "A";
    for (const std::string& note : notes) frame += "\r\x1b[2K" + note + "\n";
    notes.clear();
    for (const Line& line : lines) frame += "\r\x1b[2K" + Text(line) + "\n";
    // The next frame moves up over this many lines. Notes are not counted, since they stay
    // printed.
    drawn = lines.size();
    streams.err << frame << std::flush;
  }

  OutputStreams streams;
  Clock::time_point lastDraw{};
  std::size_t drawn = 0;
  std::vector<std::string> notes;
};

// One JSON object per line on standard output, each flushed, so a reader sees every event as it
// happens.
class JsonOutput : public Output {
 public:
  explicit JsonOutput(OutputStreams s) : streams(s) {}

 protected:
  void OnStart(const Line& line) override {
    streams.out << "{\"event\":\"start\",\"port\":" << JsonString(line.port)
                << ",\"operation\":" << JsonString(line.operation) << ",\"total\":" << line.total << "}\n"
                << std::flush;
  }
  void OnProgress(const Line& line) override {
    const double seconds = Seconds(line.started);
    const double left = SecondsLeft(line.done, line.total, seconds);
    streams.out << "{\"event\":\"progress\",\"port\":" << JsonString(line.port)
                << ",\"operation\":" << JsonString(line.operation) << ",\"blocks\":" << line.done
                << ",\"total\":" << line.total << ",\"bytes\":" << line.bytes
                << ",\"bytes_per_second\":" << static_cast<std::uint64_t>(BytesPerSecond(line.bytes, seconds))
                << ",\"seconds_left\":" << (left < 0 ? -1 : static_cast<std::int64_t>(left + 0.5)) << "}\n"
                << std::flush;
  }
  void OnNote(const Line& line, const std::string& text) override {
    streams.out << "{\"event\":\"note\",\"port\":" << JsonString(line.port) << ",\"text\":" << JsonString(text)
                << "}\n" << std::flush;
  }
  void OnResult(const Line&, const PortResult& r) override {
    streams.out << "{\"event\":\"result\",\"port\":" << JsonString(r.port)
                << ",\"operation\":" << JsonString(r.operation) << ",\"ok\":" << (r.exitCode == EXIT_OK ? "true" : "false")
                << ",\"exit_code\":" << r.exitCode << ",\"message\":" << JsonString(r.message);
    if (!r.file.empty()) streams.out << ",\"file\":" << JsonString(r.file);
    // The variant fields appear only when the variant is known, that is, when it is not negative.
    if (r.variant >= 0) {
      streams.out << ",\"variant\":" << r.variant
                  << ",\"variant_name\":" << JsonString(std::string(DisplayName(r.variant)));
    }
    streams.out << ",\"blocks\":" << r.blocks;
    // Only a verify reports where the data differed.
    if (r.operation == "verify") {
      streams.out << ",\"first_difference\":" << r.firstDifference << ",\"differing_blocks\":" << r.differingBlocks;
    }
    streams.out << "}\n" << std::flush;
  }

  OutputStreams streams;
};

}  // namespace

// In normal mode, bars are chosen only when the error stream is a terminal, since their escapes
// would garble a file or pipe; otherwise plain lines are used.
std::unique_ptr<Output> MakeOutput(OutputMode mode, OutputStreams streams) {
  switch (mode) {
    case OutputMode::Quiet: return std::make_unique<QuietOutput>(streams);
    case OutputMode::Json: return std::make_unique<JsonOutput>(streams);
    case OutputMode::Normal: break;
  }
  if (streams.errIsTerminal) return std::make_unique<BarOutput>(streams);
  return std::make_unique<PlainOutput>(streams);
}
