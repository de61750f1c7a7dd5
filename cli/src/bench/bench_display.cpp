// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/bench_display.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cli/display_text.h"
#include "cli/exit_codes.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

// For example, {0, 3} gives "0, 3", and with "," it gives "0,3".
std::string Joined(const std::vector<int>& codes, const char* separator = ", ") {
  std::string text;
  for (const int code : codes) text += (text.empty() ? "" : separator) + std::to_string(code);
  return text;
}

// The rows `text` takes on a terminal `width` columns wide: a word longer
// than a row stays whole, and the terminal breaks it.
std::size_t ScreenRows(const std::string& text, std::size_t width) {
  // Each '\n'-separated piece takes ceil(columns / width) rows, and at least one row even when
  // empty. For example, 100 columns on an 80-wide terminal take 2 rows. The last piece runs from
  // start to the end, because end is npos.
  std::size_t rows = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    const std::size_t columns = Columns(std::string_view(text).substr(start, end - start));
    rows += std::max<std::size_t>(1, (columns + width - 1) / width);
    if (end == std::string::npos) return rows;
    start = end + 1;
  }
}

// Writes one plain line per event on standard error, used for logs, dumb terminals and --quiet.
class LineDisplay : public BenchDisplay {
 public:
  LineDisplay(OutputStreams s, bool onlyFailures) : streams(s), quiet(onlyFailures) {}

  void Changed(const BenchPort& port, bool progressOnly) override {
    // Progress-only changes print nothing, so a log is not filled with them. --quiet prints no
    // states at all.
    if (quiet || progressOnly) return;
    // The lock keeps each written line whole when calls come from several threads.
    std::lock_guard lock(mutex);
    // The same word as a terminal's line starts with: a log (or a dumb terminal) tells a failed slot too.
    streams.err << "morvane-cli: " << TerminalText(port.port) << ": " << BenchMarker(port) << " "
                << TerminalLines(BenchStateText(port)) << "\n" << std::flush;
  }
  void UnitDone(const BenchPort& port, const PortResult& result, const std::string&) override {
    // With --quiet, a clean success is skipped, but a success that carries a warning is still
    // shown.
    if (quiet && result.exitCode == EXIT_OK && result.warning.empty()) return;
    std::lock_guard lock(mutex);
    std::string text = result.exitCode == EXIT_OK ? "ok - " + result.message : "failed - " + result.message;
    if (!result.warning.empty()) text += " " + result.warning;
    streams.err << "morvane-cli: " << TerminalText(port.port) << ": unit " << port.unit << ": " << TerminalLines(text)
                << "\n" << std::flush;
  }
  void Attention(const BenchPort& port) override {
    std::lock_guard lock(mutex);
    // Prints the newest issue, so it relies on the caller having added one to port.issues first.
    streams.err << "morvane-cli: " << TerminalText(port.port) << ": unit " << port.unit << ": "
                << TerminalLines(port.issues.back().what) << "\n" << std::flush;
  }
  void Finish(const std::vector<BenchPort>& ports, int) override {
    std::lock_guard lock(mutex);
    // The units to look at are shown even with --quiet.
    streams.err << (quiet ? BenchIssuesText(ports, SIZE_MAX) : BenchSummaryText(ports, SIZE_MAX)) << std::flush;
  }

 private:
  OutputStreams streams;
  bool quiet;
  std::mutex mutex;
};

// One line per port, redrawn in place; a line longer than the terminal is
// broken into rows at spaces rather than cut.
class TerminalDisplay : public BenchDisplay {
 public:
  // The first frame is drawn before the ticker thread starts. From then on, every Draw runs under
  // the mutex.
  TerminalDisplay(OutputStreams s, std::vector<BenchPort> initial) : streams(s), ports(std::move(initial)) {
    {
      std::lock_guard lock(mutex);
      Draw();
    }
    ticker = std::thread([this] { Tick(); });
  }
  // Joins the ticker so that its thread never outlives the object.
  ~TerminalDisplay() override { StopTicker(); }

  void Changed(const BenchPort& port, bool progressOnly) override {
    std::lock_guard lock(mutex);
    Slot(port) = port;
    const auto now = Clock::now();
    // Only a progress-only change is held back, to at most one redraw every 200 ms; a state change
    // is drawn at once.
    if (progressOnly && now - lastDraw < std::chrono::milliseconds(200)) return;
    Draw();
  }
  void UnitDone(const BenchPort& port, const PortResult&, const std::string&) override {
    std::lock_guard lock(mutex);
    Slot(port) = port;
    Draw();
  }
  void Attention(const BenchPort& port) override { Changed(port, false); }
  void Finish(const std::vector<BenchPort>& finished, int) override {
    // Called before taking the lock, because StopTicker takes the same non-recursive mutex itself.
    // Joining the ticker first also means no tick redraws over the summary.
    StopTicker();
    std::lock_guard lock(mutex);
    ports = finished;
    Draw();
    streams.err << BenchSummaryText(ports, Width() - 1) << std::flush;
  }

 private:
  std::size_t Width() const {
    // With no callback the width is 80. A 0 from the callback, meaning unknown, becomes the floor
    // of 20.
    const int columns = streams.columns != nullptr ? streams.columns() : 80;
    return static_cast<std::size_t>(std::max(columns, 20));
  }
  // The times on screen move on while a job waits in silence (a unit saving
  // within its job's verify, a stalled block): redrawn once a second.
  void Tick() {
    std::unique_lock lock(mutex);
    // The predicate makes wait_for return true once ending is set, which ends the loop. A timeout
    // returns false and runs one check.
    while (!tick.wait_for(lock, std::chrono::seconds(1), [this] { return ending; })) {
      const bool timed = std::any_of(ports.begin(), ports.end(), [](const BenchPort& p) {
        return p.state == BenchState::Working || p.state == BenchState::Saving || p.state == BenchState::NeedsAttention;
      });
      // Skipped when nothing is timed or when a draw happened within the last 900 ms, so the clock
      // does not double a fresh frame.
      if (timed && Clock::now() - lastDraw >= std::chrono::milliseconds(900)) Draw();
    }
  }
  // A second call, as from Finish followed by the destructor, finds the thread already joined and
  // does nothing more.
  void StopTicker() {
    {
      std::lock_guard lock(mutex);
      // Set under the lock so that the waiting predicate sees it.
      ending = true;
    }
    tick.notify_all();
    if (ticker.joinable()) ticker.join();
  }
  BenchPort& Slot(const BenchPort& port) {
    for (BenchPort& p : ports) {
      // Slots are matched by port name. A port not in the list falls back to the first slot.
      if (p.port == port.port) return p;
    }
    return ports.front();
  }
  // Must run with the mutex held. It moves up over the rows the previous frame took, erasing each
  // one, then writes every port's line again. It then recounts the rows at the current width, so
  // the next frame erases exactly what this one covers. For example, three ports with one line
  // wrapping into two rows give rows = 4.
  void Draw() {
    lastDraw = Clock::now();
    const std::size_t width = Width();
    std::string frame;
    // Up and erased a row at a time: a clear of the screen would push it into the terminal's history.
    for (std::size_t row = 0; row < rows; ++row) frame += "\x1b[A\x1b[2K";
    frame += "\r";
    rows = 0;
    for (const BenchPort& port : ports) {
      const std::string line = BenchSlotLine(port, width - 1, streams.errColour);
      rows += ScreenRows(line, width);
      frame += line + "\n";
    }
    streams.err << frame << std::flush;
  }

  OutputStreams streams;
  std::vector<BenchPort> ports;
  // The number of rows the last frame took on screen; the next Draw erases that many.
  std::size_t rows = 0;
  Clock::time_point lastDraw{};
  std::mutex mutex;
  std::condition_variable tick;
  bool ending = false;
  std::thread ticker;  // last: it starts once the rest is made
};

// These names are the "state" values in the JSON events. The final return covers a value outside
// the enum.
const char* StateName(BenchState state) {
  switch (state) {
    case BenchState::Waiting: return "waiting";
    case BenchState::Working: return "working";
    case BenchState::Saving: return "saving";
    case BenchState::NeedsAttention: return "needs-attention";
    case BenchState::Leaving: return "leaving";
    case BenchState::Ended: return "ended";
  }
  return "";
}

// Writes one JSON object per line on standard output, leaving standard error free.
class JsonDisplay : public BenchDisplay {
 public:
  explicit JsonDisplay(OutputStreams s) : streams(s) {}

  void Changed(const BenchPort& port, bool progressOnly) override {
    if (progressOnly) return;
    std::lock_guard lock(mutex);
    streams.out << Head("state", port)
                       .Text("state", StateName(port.state))
                       .Text("text", BenchStateText(port))
                       .Text("marker", BenchMarker(port))
                       .Line()
                << std::flush;
  }
  void UnitDone(const BenchPort& port, const PortResult& result, const std::string& resultJson) override {
    std::lock_guard lock(mutex);
    streams.out << Head("unit", port)
                       .Bool("ok", result.exitCode == EXIT_OK)
                       .Number("exit_code", result.exitCode)
                       .Json("result", resultJson)
                       .Line()
                << std::flush;
  }
  void Attention(const BenchPort& port) override {
    std::lock_guard lock(mutex);
    const BenchUnitIssue& issue = port.issues.back();
    // Here "backup" is written even when it is empty, unlike in the summary's attention list.
    streams.out << Head("attention", port).Text("what", issue.what).Text("backup", issue.backup).Line() << std::flush;
  }
  void Finish(const std::vector<BenchPort>& ports, int exitCode) override {
    std::lock_guard lock(mutex);
    std::string list = "[";
    for (const BenchPort& port : ports) {
      const std::size_t ok = BenchOkCount(port);
      JsonLine entry;
      // "failed" is every unit that BenchOkCount did not count as ok.
      entry.Text("port", port.port)
          .Number("units", port.exitCodes.size())
          .Number("ok", ok)
          .Number("failed", port.exitCodes.size() - ok)
          .Json("exit_codes", "[" + Joined(port.exitCodes, ",") + "]");
      if (!port.portFailure.empty()) entry.Text("port_failed", port.portFailure);
      if (!port.endReason.empty()) entry.Text("ended", port.endReason);
      std::string issues = "[";
      for (const BenchUnitIssue& issue : port.issues) {
        JsonLine one;
        one.Number("unit", issue.unit).Text("time", issue.time).Text("what", issue.what).Bool("incomplete", issue.incomplete);
        if (!issue.backup.empty()) one.Text("backup", issue.backup);
        // A size of 1 means only "[" has been written so far, so the first entry gets no leading
        // comma.
        issues += (issues.size() == 1 ? "" : ",") + one.Object();
      }
      if (!port.issues.empty()) entry.Json("attention", issues + "]");
      list += (list.size() == 1 ? "" : ",") + entry.Object();
    }
    list += "]";
    streams.out << JsonEvent("summary")
                       .Text("operation", "bench")
                       .Bool("ok", exitCode == EXIT_OK)
                       .Number("exit_code", exitCode)
                       .Json("ports", list)
                       .Line()
                << std::flush;
  }

 private:
  static JsonLine Head(const char* event, const BenchPort& port) {
    JsonLine line = JsonEvent(event);
    line.Text("operation", "bench").Text("port", port.port).Number("unit", port.unit);
    return line;
  }

  OutputStreams streams;
  std::mutex mutex;
};

}  // namespace

// JSON and quiet modes ignore the initial ports; only TerminalDisplay draws them. Normal mode
// redraws in place only when errIsTerminal is set.
std::unique_ptr<BenchDisplay> MakeBenchDisplay(OutputMode mode, OutputStreams streams, std::vector<BenchPort> ports) {
  switch (mode) {
    case OutputMode::Json: return std::make_unique<JsonDisplay>(streams);
    case OutputMode::Quiet: return std::make_unique<LineDisplay>(streams, true);
    case OutputMode::Normal: break;
  }
  if (streams.errIsTerminal) return std::make_unique<TerminalDisplay>(streams, std::move(ports));
  return std::make_unique<LineDisplay>(streams, false);
}

}  // namespace morvane
