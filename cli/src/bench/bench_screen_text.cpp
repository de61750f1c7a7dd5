// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's words: each slot's line with the word for its state, and the
// closing list of units and ports. The views in bench_display.cpp show them.
#include <algorithm>
#include <chrono>

#include "bench/bench_display.h"
#include "cli/display_text.h"
#include "cli/exit_codes.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

// Units that were written and have not come back.
std::size_t AttentionCount(const BenchPort& port) {
  return static_cast<std::size_t>(
      std::count_if(port.issues.begin(), port.issues.end(), [](const BenchUnitIssue& i) { return i.incomplete; }));
}

// "3 units, 2 ok, 1 failed, 1 needs attention": the units themselves are listed at the end.
std::string Tally(const BenchPort& port) {
  const std::size_t ok = BenchOkCount(port);
  std::string text = std::to_string(port.exitCodes.size()) + (port.exitCodes.size() == 1 ? " unit, " : " units, ") +
                     std::to_string(ok) + " ok, " + std::to_string(port.exitCodes.size() - ok) + " failed";
  const std::size_t attention = AttentionCount(port);
  if (attention != 0) text += ", " + std::to_string(attention) + (attention == 1 ? " needs" : " need") + " attention";
  return text;
}

// Text of several lines for a terminal, its lines after the first indented as the rows of a wrapped line are.
std::string IndentedLines(const std::string& text) {
  std::string lines = TerminalLines(text);
  for (std::size_t at = 0; (at = lines.find('\n', at)) != std::string::npos; at += 5) {
    if (at > 0 && lines[at - 1] == '\r') lines.erase(--at, 1);
    lines.replace(at, 1, "\n    ");
  }
  return lines;
}

// "0:07", "2:15"
std::string MinutesText(std::chrono::steady_clock::duration span) {
  const auto seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count());
  const std::string rest = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (rest.size() == 1 ? "0" : "") + rest;
}

// A countdown's "0:13": a second begun is a second left, so it reads 0:00 only when the time is up.
std::string RemainingText(std::chrono::steady_clock::duration span) {
  return MinutesText(span + std::chrono::seconds(1) - std::chrono::nanoseconds(1));
}

// The marker's colour, bold: red for what must be looked at, yellow for what
// must not be touched, green for done, cyan while it runs.
const char* MarkerColour(const std::string& marker) {
  if (marker == "FAILED" || marker == "NEEDS ATTENTION") return "\x1b[1;31m";
  if (marker == "DO NOT REMOVE") return "\x1b[1;33m";
  if (marker == "OK") return "\x1b[1;32m";
  if (marker == "WORKING") return "\x1b[1;36m";
  return "\x1b[1m";
}

}  // namespace

std::size_t BenchOkCount(const BenchPort& port) {
  return static_cast<std::size_t>(std::count(port.exitCodes.begin(), port.exitCodes.end(), EXIT_OK));
}

// Every unit that did not end ok, those that may hold incomplete software first:
// "  /dev/ttyUSB0 unit 2 (2026-12-13T10:11:00Z): DO NOT SWITCH OFF - ...; backup: b-2.bin"
std::string BenchIssuesText(const std::vector<BenchPort>& ports, std::size_t columns) {
  std::string text;
  for (const bool incomplete : {true, false}) {
    for (const BenchPort& port : ports) {
      for (const BenchUnitIssue& issue : port.issues) {
        if (issue.incomplete != incomplete) continue;
        std::string row = "  " + TerminalText(port.port) + " unit " + std::to_string(issue.unit) + " (" + issue.time +
                          "): " + (incomplete ? "DO NOT SWITCH OFF - " : "") + IndentedLines(issue.what);
        if (!issue.backup.empty()) row += "; backup: " + TerminalText(issue.backup);
        text += WrapColumns(row, columns, "    ") + "\n";
      }
    }
  }
  return text.empty() ? text : "units that need attention:\n" + text;
}

std::string BenchStateText(const BenchPort& port) {
  const std::string unit = "unit " + std::to_string(port.unit);
  const auto now = Clock::now();
  switch (port.state) {
    case BenchState::Waiting:
      return port.waitingText.empty() ? "waiting for the receiver on " + port.port + " (power it on)" : port.waitingText;
    case BenchState::Working: {
      if (port.total == 0) return unit + ": " + port.operation;
      std::string text = unit + ": " + port.operation + " " +
                         std::to_string(std::uint64_t{port.done} * 100 / port.total) + "%";
      const double left = SecondsLeft(port.done, port.total, std::chrono::duration<double>(now - port.stepSince).count());
      if (left >= 0) text += ", " + DurationText(left) + " left";
      return text;
    }
    case BenchState::Saving: {
      const auto spent = now - port.savingSince;
      std::string text = unit + ": saving and rebooting: leave it on (" + MinutesText(spent);
      const auto firstCheck = std::chrono::milliseconds(port.firstCheckMs);
      const auto attention = std::chrono::milliseconds(port.attentionAfterMs);
      if (spent < firstCheck) {
        text += "; first check in " + RemainingText(firstCheck - spent);
      } else if (spent < attention) {
        text += "; checking for its answer, " + RemainingText(attention - spent) + " left";
      }
      return text + ")";
    }
    case BenchState::NeedsAttention:
      return unit + " needs attention: it did not come back after its upgrade (" + MinutesText(now - port.savingSince) +
             " since it was written); still waiting for this unit to answer (leave it on; switch it off and on if it "
             "stays silent)";
    case BenchState::Leaving: return unit + " done; waiting for it to go (power it off or unplug it)";
    case BenchState::Ended: return "ended" + (port.endReason.empty() ? std::string() : ": " + port.endReason);
  }
  return "";
}

std::string BenchSlotLine(const BenchPort& port, std::size_t columns, bool colour) {
  const std::string marker = BenchMarker(port);
  std::string text =
      marker + " " + TerminalText(port.port) + ": " + IndentedLines(BenchStateText(port)) + "; " + Tally(port);
  if (!port.lastResult.empty()) text += "; last: " + IndentedLines(port.lastResult);
  // Said until the unit has answered again: it may not be switched off.
  if (!port.lastWarning.empty() && (port.state == BenchState::Saving || port.state == BenchState::NeedsAttention)) {
    text += (port.lastResult.empty() ? "; " : " ") + IndentedLines(port.lastWarning);
  }
  const std::string line = WrapColumns(text, columns, "    ");
  if (!colour) return line;
  // Painted once the rows are measured, word by word: a narrow terminal may
  // have broken the marker onto rows of its own, and the codes take no columns.
  std::string painted;
  std::size_t at = 0;
  for (std::size_t words = std::count(marker.begin(), marker.end(), ' ') + 1; words > 0; --words) {
    const std::size_t end = line.find_first_of(" \n", at);
    painted += MarkerColour(marker) + line.substr(at, end - at) + "\x1b[0m";
    const std::size_t next = line.find_first_not_of(" \n", end);
    painted += line.substr(end, next - end);
    at = next;
  }
  return painted + line.substr(at);
}

std::string BenchSummaryText(const std::vector<BenchPort>& ports, std::size_t columns) {
  std::string text = BenchIssuesText(ports, columns) + "summary:\n";
  for (const BenchPort& port : ports) {
    std::string row = "  " + TerminalText(port.port) + ": " + Tally(port);
    if (!port.portFailure.empty()) row += "; the port failed: " + IndentedLines(port.portFailure);
    if (!port.endReason.empty()) row += "; " + IndentedLines(port.endReason);
    text += WrapColumns(row, columns, "    ") + "\n";
  }
  return text;
}

}  // namespace morvane
