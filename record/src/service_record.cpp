// SPDX-License-Identifier: GPL-3.0-or-later
// The record's lines and their chain, above the platform's locked file.

#include "record/service_record.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>
#include <thread>
#include <vector>

#include "base/file_moves.h"
#include "base/utc_time.h"
#include "morvane_version.h"
#include "checkpoint_update.h"
#include "base/json_line.h"
#include "record/record_checkpoint.h"
#include "record/record_reader.h"
#include "base/json.h"
#include "base/sha256.h"
#include "base/placeholders.h"
#include "record_file.h"
#include "base/system_files.h"

namespace morvane {

namespace {

constexpr std::size_t TAIL_FIRST = 4 * 1024;  // a few lines: all an append reads under the lock
constexpr std::size_t TAIL_MOST = 4 * 1024 * 1024;

// A member the entry does not know (an empty text, a negative number) is left out.
void AddText(JsonLine& out, const char* key, const std::string& value) {
  if (!value.empty()) out.Text(key, value);
}

void AddNumber(JsonLine& out, const char* key, std::int64_t value) {
  if (value >= 0) out.Number(key, value);
}

std::string LineHash(std::string_view line) {
  return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

// The hash of the last whole line (one that parses as a record object), ""
// when there is none; a torn last piece is passed over as readers pass it.
std::string LastLineHash(const RecordFile& file, std::uint64_t size) {
  FlatJsonObject object;
  for (std::size_t want = TAIL_FIRST;; want *= 4) {
    const std::uint64_t length = std::min<std::uint64_t>(size, want);
    std::vector<char> tail(length);
    if (!file.ReadAt(size - length, tail.data(), tail.size())) return "";
    std::string_view text(tail.data(), tail.size());
    const bool fromStart = length == size;
    std::size_t end = text.size();
    while (end > 0) {
      const std::size_t newline = text.rfind('\n', end - 1);
      const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
      if (begin == 0 && !fromStart) break;  // may be the middle of a line
      const std::string_view line = text.substr(begin, end - begin);
      // A line too long for the readers is torn to them, and so to the chain.
      if (!line.empty() && line.size() <= RECORD_LINE_MAX && object.Parse(line)) return LineHash(line);
      if (begin == 0) break;
      end = begin - 1;
    }
    if (fromStart || want >= TAIL_MOST) return "";
  }
}

// "service-record.jsonl" -> "service-record-20261213T101100Z.jsonl" in the same folder.
std::string AsideName(const std::string& path, int attempt) {
  std::string suffix = "-" + FileTimeStamp(std::time(nullptr));
  if (attempt > 0) {
    suffix += '-';
    suffix += std::to_string(attempt + 1);
  }
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return hasExtension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

// Tests only: the line goes out in two writes with a pause between them, so a
// test can kill the writer mid-line.
bool SplitForTests() {
  const char* split = std::getenv("MORVANE_RECORD_TEST_SPLIT_WRITE");
  return split != nullptr && *split != '\0';
}

// `endsWhole`: the file is known to end with a whole line, as the checkpoint left it.
bool WriteLine(RecordFile& file, std::uint64_t size, const std::string& object, const std::string& prev,
               bool endsWhole, std::string& lineHash, std::string& reason) {
  const std::string line = object + ",\"prev\":" + JsonString(prev) + "}";
  lineHash = LineHash(line);
  // A writer killed mid-line left a torn piece: this line starts on a line of its own.
  char last = '\n';
  if (size > 0 && !endsWhole && !file.ReadAt(size - 1, &last, 1)) last = '\n';
  std::string bytes = (last == '\n' ? "" : "\n") + line + "\n";
  if (SplitForTests()) {
    const std::size_t half = bytes.size() / 2;
    if (!file.Append(std::string_view(bytes).substr(0, half), reason)) return false;
    std::fputs("morvane: record line half written\n", stderr);
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    bytes.erase(0, half);
  }
  return file.Append(bytes, reason);
}

// Control bytes of a path or a reason, escaped for a terminal.
std::string Visible(const std::string& text) {
  std::string out;
  char escaped[8];
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string RecordTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm utc = UtcTime(seconds);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return text;
}

std::string RecordHost() {
  static const std::string host = PlatformHost();
  return host;
}

std::string RecordUser() {
  static const std::string user = PlatformUser();
  return user;
}

std::string ExpandLabel(const std::string& label, std::size_t n, const std::string& portFileName) {
  std::string out = label;
  FillPlaceholder(out, UNIT_PLACEHOLDER, std::to_string(n));
  FillPlaceholder(out, PORT_PLACEHOLDER, portFileName);
  return out;
}

RecordPlace ChooseRecordPlace(const std::optional<std::string>& option, bool off) {
  RecordPlace place;
  if (off) return place;
  if (option) {
    place.enabled = !option->empty();
    place.path = *option;
    return place;
  }
  if (const std::optional<std::string> env = EnvironmentValue("MORVANE_RECORD")) {
    place.enabled = !env->empty();
    place.path = *env;
    return place;
  }
  const std::string folder = PlatformRecordFolder(place.why);
  if (folder.empty()) return place;
  place.enabled = true;
  place.createFolder = true;
#ifdef _WIN32
  place.path = folder + "\\" + RECORD_FILE_NAME;
#else
  place.path = folder + "/" + RECORD_FILE_NAME;
#endif
  return place;
}

std::string RecordObjectText(const RecordEntry& e) {
  JsonLine out;
  out.Text("time", e.time.empty() ? RecordTimeNow() : e.time);
  AddText(out, "program", e.program);
  AddText(out, "version", MORVANE_VERSION);
  AddText(out, "host", RecordHost());
  AddText(out, "user", RecordUser());
  AddText(out, "operation", e.operation);
  AddText(out, "event", e.event);
  AddText(out, "port", e.port);
  AddText(out, "device", e.device);
  AddText(out, "usb_serial", e.usbSerial);
  AddNumber(out, "variant", e.variant);
  AddText(out, "file", e.file);
  AddText(out, "sha256", e.sha256);
  AddNumber(out, "blocks", e.blocksDone);
  AddNumber(out, "blocks_total", e.blocksTotal);
  AddText(out, "result", e.result);
  AddNumber(out, "exit_code", e.exitCode);
  AddText(out, "message", e.message);
  if (e.durationSeconds >= 0) out.Decimal("duration_s", e.durationSeconds, 3);
  AddText(out, "label", e.label);
  return out.Open();
}

namespace {

// The hash the new line carries. The checkpoint names the last line when the
// file is as long as it says, as it is after every whole append: the tail is
// read only when it is not (a writer stopped, or a record without one). Were
// the last line edited to the same length, the new line still carries the
// hash of the line as written, and the check finds the break there.
std::string PrevHash(const RecordFile& file, std::uint64_t size, const std::optional<RecordCheckpoint>& found) {
  if (found && found->size == size && size > 0) return found->last;
  return LastLineHash(file, size);
}

// Appends the line and replaces the checkpoint beside the record, both under its lock.
// `firstPrev`: what an empty file's first line carries (the last hash of the
// file the record was rotated into).
bool AppendWithCheckpoint(RecordFile& file, const std::string& path, const std::string& object,
                          const std::string& firstPrev, std::string& reason) {
  const std::uint64_t size = file.Size();
  const std::optional<RecordCheckpoint> found = ReadRecordCheckpoint(path);
  const std::string prev = size == 0 && !firstPrev.empty() ? firstPrev : PrevHash(file, size, found);
  RecordCheckpoint checkpoint = CheckpointBeforeAppend(file, found, size, prev);
  std::string lineHash;
  const bool endsWhole = found && found->size == size;
  if (!WriteLine(file, size, object, prev, endsWhole, lineHash, reason)) return false;
  ++checkpoint.lines;
  checkpoint.size = file.Size();
  checkpoint.last = lineHash;
  // The line stands without it: the next append finds it chained on to the
  // checkpoint before and counts it then.
  const auto [offset, slot] = NextRecordCheckpointSlot(checkpoint);
  std::string ignored;
  WriteInPlace(RecordCheckpointPath(path), offset, slot, ignored);
  return true;
}

}  // namespace

AppendOutcome AppendRecord(const RecordPlace& place, const RecordEntry& entry, std::uint64_t rotateBytes) {
  AppendOutcome outcome;
  if (!place.enabled) return outcome;
  const std::string object = RecordObjectText(entry);
  RecordFile file;
  if (!file.Open(place.path, place.createFolder, outcome.reason)) return outcome;
  if (file.Size() >= rotateBytes) {
    // Renamed under the lock: a writer waiting for it finds the path moved and
    // opens the new file; the new file's first line carries the old last hash,
    // which the old file's checkpoint, gone aside with it, names.
    std::string aside;
    const bool moved = PlaceBeside([&](int attempt) { return AsideName(place.path, attempt); },
                                   [&](const std::string& name) { return file.RenameTo(name, outcome.reason); }, aside);
    if (!moved) return outcome;
    RenameIfPresent(RecordCheckpointPath(place.path), RecordCheckpointPath(aside));
    RecordFile fresh;
    if (!fresh.Open(place.path, place.createFolder, outcome.reason)) return outcome;
    const std::string oldLast = PrevHash(file, file.Size(), ReadRecordCheckpoint(aside));
    file.Close();
    if (!AppendWithCheckpoint(fresh, place.path, object, oldLast, outcome.reason)) return outcome;
  } else if (!AppendWithCheckpoint(file, place.path, object, {}, outcome.reason)) {
    return outcome;
  }
  outcome.written = true;
  return outcome;
}

std::string RecordWarningText(const std::string& path, const std::string& reason) {
  return "the service record " + Visible(path) + " was not written (" + Visible(reason) +
         "); the operation's result stands. Fix the file or choose another with --record FILE or MORVANE_RECORD.";
}

}  // namespace morvane
