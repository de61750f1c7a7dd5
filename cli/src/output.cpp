#include "cli/output.h"

#include <cmath>
#include <cstdio>

Output::Line& Output::LineOf(const std::string& port) {
  for (Line& line : lines) {
    if (line.port == port) return line;
  }
  lines.push_back(Line{port, {}, 0, 0, 0, std::chrono::steady_clock::now(), {}});
  return lines.back();
}

void Output::Begin(const std::vector<std::string>& ports) {
  std::lock_guard lock(mutex);
  for (const std::string& port : ports) LineOf(port);
  OnBegin();
}

void Output::Start(const std::string& port, const std::string& operation, std::uint32_t totalBlocks) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(port);
  line.operation = operation;
  line.total = totalBlocks;
  line.done = 0;
  line.bytes = 0;
  line.started = std::chrono::steady_clock::now();
  OnStart(line);
}

void Output::Progress(const std::string& port, std::uint32_t done, std::uint32_t total, std::uint64_t bytes) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(port);
  line.done = done;
  line.total = total;
  line.bytes = bytes;
  OnProgress(line);
}

void Output::Note(const std::string& port, const std::string& text) {
  std::lock_guard lock(mutex);
  OnNote(LineOf(port), text);
}

void Output::Result(const PortResult& result) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(result.port);
  line.status = result.message;
  if (line.operation.empty()) line.operation = result.operation;
  OnResult(line, result);
}

void Output::Finish(const std::vector<PortResult>& results) {
  std::lock_guard lock(mutex);
  OnFinish(results);
}

double BytesPerSecond(std::uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
}

std::string RateText(double bytesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1000.0);
  return text;
}

std::string DurationText(double seconds) {
  if (seconds < 0 || !std::isfinite(seconds)) return "-:--";
  const long total = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}
