// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service record: one JSON object a line, appended by morvane-cli and the
// control panel's dialogs for every operation on a receiver, each line
// carrying the SHA-256 of the line before it. Appends never change what the
// operation did; they say whether the line was written and why not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>


namespace morvane {

inline constexpr const char* RECORD_FILE_NAME = "service-record.jsonl";
// Past this size the record is renamed aside and a new one begun.
inline constexpr std::uint64_t RECORD_ROTATE_BYTES = 64ULL * 1024 * 1024;

// One operation as the record keeps it. Empty texts and -1 numbers are left out.
struct RecordEntry {
  std::string time;        // UTC, ISO 8601; RecordTimeNow() when empty
  std::string program;     // "morvane-cli", "morvane"
  std::string operation;   // connect, identify, read, verify, backup, upgrade, key
  std::string event;       // "started" or "ended"
  std::string port;        // as named: "COM1" or a path
  std::string device;      // what it resolved to
  std::string usbSerial;   // the USB adapter's serial number, where there is one
  int variant = -1;
  std::string file;
  std::string sha256;      // of the blocks read or written
  std::int64_t blocksDone = -1;
  std::int64_t blocksTotal = -1;
  std::string result;      // ok, failed, different, interrupted, started
  int exitCode = -1;       // morvane-cli's; the panel has none
  std::string message;     // the whole message shown
  double durationSeconds = -1;
  std::string label;
};

// Where the record goes: `option` is --record FILE, `off` --no-record; then
// MORVANE_RECORD (empty: off); then the platform's place for state.
struct RecordPlace {
  bool enabled = false;
  std::string path;
  bool createFolder = false;  // the default place: its folders are made on first use
  std::string why;            // when disabled without being asked to: the reason
};
RecordPlace ChooseRecordPlace(const std::optional<std::string>& option, bool off);

struct AppendOutcome {
  bool written = false;
  std::string reason;  // why not: the system's words, or what the file is instead of a record
};

// The object for `entry` without its closing brace and chain field.
std::string RecordObjectText(const RecordEntry& entry);
// Appends the entry as one line, chained to the last whole line, under the record's lock.
AppendOutcome AppendRecord(const RecordPlace& place, const RecordEntry& entry,
                           std::uint64_t rotateBytes = RECORD_ROTATE_BYTES);

// "2026-12-13T10:11:00.123Z"
std::string RecordTimeNow();
// This computer's and this user's names, as the record gives them.
std::string RecordHost();
std::string RecordUser();
// "{n}" and "{port}" in a label, as in file names.
std::string ExpandLabel(const std::string& label, std::size_t n, const std::string& portFileName);

// The one warning for a line that was not written.
std::string RecordWarningText(const std::string& path, const std::string& reason);

}  // namespace morvane
