// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace morvane {

// Callers already hold `mutex`. A port not yet seen gets a line with zero counts and its start
// time set to now. New lines go at the end, so `lines` keeps the order in which ports first
// appeared.
Output::Line& Output::LineOf(const std::string& port) {
  for (Line& line : lines) {
    if (line.port == port) return line;
  }
  lines.push_back(Line{port, {}, 0, 0, 0, std::chrono::steady_clock::now(), {}});
  return lines.back();
}

// Giving every port its line before any work starts lets a display show all of them, in the given
// order, from the first frame.
void Output::Begin(const std::vector<std::string>& ports) {
  std::lock_guard lock(mutex);
  for (const std::string& port : ports) LineOf(port);
  OnBegin();
}

// Counts and start time are reset, so the rate and time left measure this operation and not an
// earlier one on the same port.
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

// The message becomes the line's status. The operation is taken from the result only when no Start
// named one, so a port that failed before starting still shows what was tried.
void Output::Result(const PortResult& result) {
  std::lock_guard lock(mutex);
  Line& line = LineOf(result.port);
  line.status = result.message;
  if (line.operation.empty()) line.operation = result.operation;
  OnResult(line, result);
}

// Only the hook runs here: the lines are left as they are for the final display.
void Output::Finish(const std::vector<PortResult>& results) {
  std::lock_guard lock(mutex);
  OnFinish(results);
}

// Zero or negative seconds give 0 rather than a division by zero.
double BytesPerSecond(std::uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
}

// Shown in KiB with one decimal: 2048 bytes per second gives "2.0 KiB/s".
std::string RateText(double bytesPerSecond) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
  return text;
}

// Rounded to whole seconds: 125.6 gives 126, shown as "2:06". A negative value, such as
// SecondsLeft's -1 for unknown, and an infinite one both show "-:--".
std::string DurationText(double seconds) {
  if (seconds < 0 || !std::isfinite(seconds)) return "-:--";
  const long total = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // An ASCII byte stands alone.
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is not well formed.
  if (at + length > text.size()) return 0;
  // The mask keeps the lead byte's payload bits: for length 2 it is 0x7F >> 2 = 0x1F, five bits;
  // for length 3 it is 0x0F, and for length 4 it is 0x07.
  std::uint32_t code = lead & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3FU);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF and the
  // surrogate range.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  char escaped[8];
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      std::snprintf(escaped, sizeof escaped, "\\udc%02x", byte);
      out += escaped;
      ++at;
      continue;
    }
    if (length > 1) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    ++at;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string JsonTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The milliseconds come from the same `now` as the seconds, so both parts describe one instant.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
#ifdef _WIN32
  // The reentrant forms fill `utc` rather than a shared buffer. Windows's gmtime_s takes its
  // arguments in the opposite order.
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[96];
  // Returns a member fragment in the form "time":"YYYY-MM-DDTHH:MM:SS.mmmZ", ready to splice into
  // an object.
  std::snprintf(text, sizeof text, "\"time\":\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return text;
}

// A whole result line, ending in a newline, with the same field names as the JSON result event but
// no port.
std::string JsonFailure(const std::string& operation, int exitCode, const std::string& message) {
  return "{\"event\":\"result\"," + JsonTime() + ",\"operation\":" + JsonString(operation) +
         ",\"ok\":false,\"exit_code\":" + std::to_string(exitCode) + ",\"message\":" + JsonString(message) + "}\n";
}

}  // namespace morvane
