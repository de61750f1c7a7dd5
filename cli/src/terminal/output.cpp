// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "record/service_record.h"

namespace morvane {

// Callers hold `mutex`. A port seen for the first time is appended, so lines keep the order ports
// first appear in; an append can move the vector, so only the returned reference is used.
Output::Line& Output::LineOf(const std::string& port) {
  for (Line& line : lines) {
    if (line.port == port) return line;
  }
  lines.push_back(Line{port, {}, 0, 0, 0, std::chrono::steady_clock::now(), {}, {}});
  return lines.back();
}

void Output::Begin(const std::vector<std::string>& ports, const std::string& operation) {
  std::lock_guard lock(mutex);
  // Every port gets its line before any work starts, so several bars appear together and in the
  // given order.
  for (const std::string& port : ports) LineOf(port).operation = operation;
  OnBegin();
}

void Output::Start(const std::string& port, const std::string& operation, std::uint32_t totalBlocks) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(port);
  line.operation = operation;
  line.total = totalBlocks;
  // The counts and the start time are reset, so the rate and the time left cover only this
  // operation.
  line.done = 0;
  line.bytes = 0;
  line.started = std::chrono::steady_clock::now();
  line.passing.clear();
  OnStart(line);
  if (observer != nullptr) observer->Started(port, operation, totalBlocks);
}

void Output::Progress(const std::string& port, std::uint32_t done, std::uint32_t total, std::uint64_t bytes) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(port);
  line.done = done;
  line.total = total;
  line.bytes = bytes;
  // New progress replaces any passing text, so the bar shows its counts again.
  line.passing.clear();
  OnProgress(line);
  if (observer != nullptr) observer->Progressed(port, done, total);
}

void Output::Note(const std::string& port, const std::string& text) {
  std::lock_guard lock(mutex);
  OnNote(LineOf(port), text);
}

void Output::Passing(const std::string& port, const std::string& text) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(port);
  line.passing = text;
  OnPassing(line);
}

void Output::Result(const PortResult& result) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(result.port);
  line.status = result.message;
  line.passing.clear();
  // The result's operation fills in only when no Begin or Start named one for this port.
  if (line.operation.empty()) line.operation = result.operation;
  OnResult(line, result);
  if (observer != nullptr) observer->Resulted(result);
}

void Output::Finish(const std::vector<PortResult>& results) {
  std::lock_guard lock(mutex);
  OnFinish(results);
}

double BytesPerSecond(std::uint64_t bytes, double seconds) {
  // Zero elapsed seconds gives a rate of 0 instead of a division by zero.
  return seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
}

std::string RateText(double bytesPerSecond) {
  char text[32];
  // The rate is shown in KiB: 1536 bytes per second gives "1.5 KiB/s".
  std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
  return text;
}

std::string DurationText(double seconds) {
  // A negative value, as SecondsLeft gives when the time is unknown, and a non-finite one both
  // show as "-:--".
  if (seconds < 0 || !std::isfinite(seconds)) return "-:--";
  const long total = std::lround(seconds);
  char text[32];
  // Minutes are not split into hours: 3725 seconds gives "62:05".
  std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

JsonLine JsonEvent(std::string_view event) {
  JsonLine line;
  // Every JSON line starts with the event name and the time it was written.
  line.Text("event", event).Text("time", RecordTimeNow());
  return line;
}

std::string JsonFailure(const std::string& operation, int exitCode, const std::string& message) {
  // The failure line has no port field; it uses the same "result" event as a port's result.
  return JsonEvent("result")
      .Text("operation", operation)
      .Bool("ok", false)
      .Number("exit_code", exitCode)
      .Text("message", message)
      .Line();
}

}  // namespace morvane
