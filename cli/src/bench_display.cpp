// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_display.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "cli/display_text.h"
#include "cli/exit_codes.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

std::size_t OkCount(const BenchPort& port) {
  return static_cast<std::size_t>(std::count(port.exitCodes.begin(), port.exitCodes.end(), EXIT_OK));
}

// Units that were written and have not come back.
std::size_t AttentionCount(const BenchPort& port) {
  return static_cast<std::size_t>(
      std::count_if(port.issues.begin(), port.issues.end(), [](const BenchUnitIssue& i) { return i.incomplete; }));
}

// A separator goes before every code but the first. For example {0,4,0} with ", " gives "0, 4, 0",
// and an empty list gives "".
std::string Joined(const std::vector<int>& codes, const char* separator = ", ") {
  std::string text;
  for (const int code : codes) text += (text.empty() ? "" : separator) + std::to_string(code);
  return text;
}

// "3 units, 2 ok, 1 failed (exit codes 0, 4, 0)"
std::string Tally(const BenchPort& port) {
  const std::size_t ok = OkCount(port);
  std::string text = std::to_string(port.exitCodes.size()) + (port.exitCodes.size() == 1 ? " unit, " : " units, ") +
                     std::to_string(ok) + " ok, " + std::to_string(port.exitCodes.size() - ok) + " failed";
  // Exit codes are listed only when at least one unit failed, so an all-ok port reads just "2
  // units, 2 ok, 0 failed".
  if (ok != port.exitCodes.size()) text += " (exit codes " + Joined(port.exitCodes) + ")";
  const std::size_t attention = AttentionCount(port);
  if (attention != 0) text += ", " + std::to_string(attention) + (attention == 1 ? " needs" : " need") + " attention";
  return text;
}

// This cuts at the first CR or LF. Text without either is returned whole.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// "0:07", "2:15"
std::string MinutesText(std::chrono::steady_clock::duration span) {
  // Negative spans clamp to zero. For example, 135 s splits into 2 minutes and 15 seconds, giving
  // "2:15", and 7 s gives "0:07" because a single digit gets a leading zero.
  const auto seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count());
  const std::string rest = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (rest.size() == 1 ? "0" : "") + rest;
}

// Every unit that did not end ok, those that may hold incomplete software first:
// "  /dev/ttyUSB0 unit 2 (2026-12-13T10:11:00Z): INCOMPLETE SOFTWARE - ...; backup: b-2.bin"
std::string IssuesText(const std::vector<BenchPort>& ports, std::size_t columns) {
  std::string text;
  // Two passes over every port: the units that may hold incomplete software are listed in the
  // first pass, all the others in the second.
  for (const bool incomplete : {true, false}) {
    for (const BenchPort& port : ports) {
      for (const BenchUnitIssue& issue : port.issues) {
        if (issue.incomplete != incomplete) continue;
        std::string row = "  " + TerminalText(port.port) + " unit " + std::to_string(issue.unit) + " (" + issue.time +
                          "): " + (incomplete ? "DO NOT SWITCH OFF - " : "") + TerminalLines(issue.what);
        if (!issue.backup.empty()) row += "; backup: " + TerminalText(issue.backup);
        text += WrapColumns(row, columns, "    ") + "\n";
      }
    }
  }
  // The heading is added only when at least one unit was listed.
  return text.empty() ? text : "units that need attention:\n" + text;
}

// The rows `text` takes on a terminal `width` columns wide: a word longer
// than a row stays whole, and the terminal breaks it.
std::size_t ScreenRows(const std::string& text, std::size_t width) {
  std::size_t rows = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    const std::size_t columns = Columns(std::string_view(text).substr(start, end - start));
    // Each line takes ceil(columns / width) rows, and at least one even when empty. For example,
    // 170 columns on an 80-wide terminal take 3 rows.
    rows += std::max<std::size_t>(1, (columns + width - 1) / width);
    if (end == std::string::npos) return rows;
    start = end + 1;
  }
}

std::string SummaryText(const std::vector<BenchPort>& ports, std::size_t columns) {
  // The issue list comes before the per-port rows.
  std::string text = IssuesText(ports, columns) + "summary:\n";
  for (const BenchPort& port : ports) {
    std::string row = "  " + TerminalText(port.port) + ": " + Tally(port);
    if (!port.portFailure.empty()) row += "; the port failed: " + TerminalLines(port.portFailure);
    if (!port.endReason.empty()) row += "; " + TerminalLines(port.endReason);
    text += WrapColumns(row, columns, "    ") + "\n";
  }
  return text;
}

class LineDisplay : public BenchDisplay {
 public:
  LineDisplay(OutputStreams s, bool onlyFailures) : streams(s), quiet(onlyFailures) {}

  void Changed(const BenchPort& port, bool progressOnly) override {
    // In quiet mode, state changes are never printed. Progress-only changes are dropped in every
    // mode.
    if (quiet || progressOnly) return;
    // The lock is held for the whole write, so lines from different port threads never interleave.
    std::lock_guard lock(mutex);
    streams.err << "morvane-cli: " << TerminalText(port.port) << ": " << TerminalLines(BenchStateText(port)) << "\n"
                << std::flush;
  }
  void UnitDone(const BenchPort& port, const PortResult& result, const std::string&) override {
    // In quiet mode, only units that failed or carry a warning are printed.
    if (quiet && result.exitCode == EXIT_OK && result.warning.empty()) return;
    std::lock_guard lock(mutex);
    std::string text = result.exitCode == EXIT_OK ? "ok - " + result.message : "failed - " + result.message;
    if (!result.warning.empty()) text += " " + result.warning;
    streams.err << "morvane-cli: " << TerminalText(port.port) << ": unit " << port.unit << ": " << TerminalLines(text)
                << "\n" << std::flush;
  }
  void Attention(const BenchPort& port) override {
    std::lock_guard lock(mutex);
    // This reads the last issue, so the port must hold at least one when Attention is called.
    streams.err << "morvane-cli: " << TerminalText(port.port) << ": unit " << port.unit << ": "
                << TerminalLines(port.issues.back().what) << "\n" << std::flush;
  }
  void Finish(const std::vector<BenchPort>& ports, int) override {
    std::lock_guard lock(mutex);
    // The units to look at are shown even with --quiet.
    streams.err << (quiet ? IssuesText(ports, SIZE_MAX) : SummaryText(ports, SIZE_MAX)) << std::flush;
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
  TerminalDisplay(OutputStreams s, std::vector<BenchPort> initial) : streams(s), ports(std::move(initial)) {
    std::lock_guard lock(mutex);
    // The first draw runs with rows at 0, so it moves the cursor up by nothing.
    Draw();
  }

  void Changed(const BenchPort& port, bool progressOnly) override {
    std::lock_guard lock(mutex);
    // The slot is updated even when the redraw is skipped, so the next draw shows the latest
    // state.
    Slot(port) = port;
    const auto now = Clock::now();
    // Progress-only changes redraw at most once every 200 ms. Every other change redraws at once.
    if (progressOnly && now - lastDraw < std::chrono::milliseconds(200)) return;
    Draw();
  }
  void UnitDone(const BenchPort& port, const PortResult&, const std::string&) override {
    std::lock_guard lock(mutex);
    Slot(port) = port;
    Draw();
  }
  // This goes through Changed without taking the lock first, because Changed locks the same
  // non-recursive mutex itself.
  void Attention(const BenchPort& port) override { Changed(port, false); }
  void Finish(const std::vector<BenchPort>& finished, int) override {
    std::lock_guard lock(mutex);
    ports = finished;
    Draw();
    // The summary is printed below the final frame, one column short of the terminal width.
    streams.err << SummaryText(ports, Width() - 1) << std::flush;
  }

 private:
  std::size_t Width() const {
    // Without a columns callback the width is 80. Any width is raised to at least 20, so width - 1
    // stays usable.
    const int columns = streams.columns != nullptr ? streams.columns() : 80;
    return static_cast<std::size_t>(std::max(columns, 20));
  }
  BenchPort& Slot(const BenchPort& port) {
    for (BenchPort& p : ports) {
      // Ports are matched by name. A name that is not found falls back to the first slot, so ports
      // must not be empty.
      if (p.port == port.port) return p;
    }
    return ports.front();
  }
  void Draw() {
    lastDraw = Clock::now();
    const std::size_t width = Width();
    std::string frame;
    // Up and erased a row at a time: a clear of the screen would push it into the terminal's history.
    for (std::size_t row = 0; row < rows; ++row) frame += "\x1b[A\x1b[2K";
    frame += "\r";
    rows = 0;
    for (const BenchPort& port : ports) {
      std::string text = TerminalText(port.port) + ": " + TerminalLines(BenchStateText(port)) + "; " + Tally(port);
      if (!port.lastResult.empty()) text += "; last: " + TerminalText(FirstLine(port.lastResult));
      // Said until the unit has answered again: it may not be switched off.
      if (!port.lastWarning.empty() && (port.state == BenchState::Saving || port.state == BenchState::NeedsAttention)) {
        text += " " + TerminalText(FirstLine(port.lastWarning));
      }
      // Lines are wrapped one column short of the width, but ScreenRows counts against the full
      // width. A word too long to break, which the terminal wraps itself, is therefore still
      // counted.
      const std::string wrapped = WrapColumns(text, width - 1, "    ");
      rows += ScreenRows(wrapped, width);
      frame += wrapped + "\n";
    }
    streams.err << frame << std::flush;
  }

  OutputStreams streams;
  std::vector<BenchPort> ports;
  // These are the rows the last frame occupied, which the next Draw moves up over and erases.
  std::size_t rows = 0;
  // This starts at the clock's epoch, so the first progress change is never held back by the 200
  // ms limit.
  Clock::time_point lastDraw{};
  std::mutex mutex;
};

// Gives the fixed names used in the JSON "state" field, next to the readable text.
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

class JsonDisplay : public BenchDisplay {
 public:
  explicit JsonDisplay(OutputStreams s) : streams(s) {}

  void Changed(const BenchPort& port, bool progressOnly) override {
    if (progressOnly) return;
    std::lock_guard lock(mutex);
    streams.out << Head("state", port).Text("state", StateName(port.state)).Text("text", BenchStateText(port)).Line()
                << std::flush;
  }
  // The command's own result object, or null, is embedded unchanged.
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
    // This is the issue just added to the port, so the port must hold at least one.
    const BenchUnitIssue& issue = port.issues.back();
    streams.out << Head("attention", port).Text("what", issue.what).Text("backup", issue.backup).Line() << std::flush;
  }
  void Finish(const std::vector<BenchPort>& ports, int exitCode) override {
    std::lock_guard lock(mutex);
    std::string list = "[";
    for (const BenchPort& port : ports) {
      const std::size_t ok = OkCount(port);
      JsonLine entry;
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
        // A comma is added only once the array holds more than its opening bracket.
        issues += (issues.size() == 1 ? "" : ",") + one.Object();
      }
      // The attention array is present only for ports that have issues.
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

std::string BenchStateText(const BenchPort& port) {
  switch (port.state) {
    case BenchState::Waiting:
      return port.waitingText.empty() ? "waiting for the receiver on " + port.port + " (power it on)" : port.waitingText;
    case BenchState::Working: {
      if (port.total == 0) return "unit " + std::to_string(port.unit) + ": " + port.operation;
      // The product is computed in 64 bits so done * 100 cannot overflow 32 bits. For example,
      // done 512 of total 2048 gives 25%. A total of 0 skips the percentage above.
      const std::uint64_t percent = std::uint64_t{port.done} * 100 / port.total;
      return "unit " + std::to_string(port.unit) + ": " + port.operation + " " + std::to_string(percent) + "%";
    }
    case BenchState::Saving: {
      const auto spent = std::chrono::steady_clock::now() - port.savingSince;
      std::string text = "unit " + std::to_string(port.unit) + ": saving and rebooting: leave it on (" + MinutesText(spent);
      const auto firstCheck = std::chrono::milliseconds(port.firstCheckMs);
      // The countdown to the first check appears only until that moment passes. After that, only
      // the elapsed time is shown.
      if (spent < firstCheck) text += "; first check in " + MinutesText(firstCheck - spent);
      return text + ")";
    }
    case BenchState::NeedsAttention:
      return "unit " + std::to_string(port.unit) +
             " needs attention: it did not come back after its upgrade (" +
             MinutesText(std::chrono::steady_clock::now() - port.savingSince) +
             " since it was written); still waiting for this unit to answer (leave it on; switch it off and on if it stays silent)";
    case BenchState::Leaving:
      return "unit " + std::to_string(port.unit) + " done; waiting for it to go (power it off or unplug it)";
    case BenchState::Ended: return "ended" + (port.endReason.empty() ? std::string() : ": " + port.endReason);
  }
  return "";
}

std::unique_ptr<BenchDisplay> MakeBenchDisplay(OutputMode mode, OutputStreams streams, std::vector<BenchPort> ports) {
  switch (mode) {
    // JSON and quiet modes are chosen whether or not the error stream is a terminal.
    case OutputMode::Json: return std::make_unique<JsonDisplay>(streams);
    case OutputMode::Quiet: return std::make_unique<LineDisplay>(streams, true);
    case OutputMode::Normal: break;
  }
  // The initial ports are used only by the terminal view, which draws them at once.
  if (streams.errIsTerminal) return std::make_unique<TerminalDisplay>(streams, std::move(ports));
  return std::make_unique<LineDisplay>(streams, false);
}

}  // namespace morvane
