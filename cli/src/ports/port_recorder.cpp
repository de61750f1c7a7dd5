// SPDX-License-Identifier: GPL-3.0-or-later
#include "ports/port_recorder.h"

#include <filesystem>

#include "catalogue/variants.h"
#include "link/port_list.h"
#include "cli/exit_codes.h"
#include "ports/port_files.h"
#include "base/device_behind.h"
#include "base/utf8_path.h"

namespace morvane {

namespace {

// Exit codes map to the record's result word: interrupt and hangup both read "interrupted", and
// any code not listed reads "failed".
const char* ResultName(int exitCode) {
  switch (exitCode) {
    case EXIT_OK: return "ok";
    case EXIT_DIFFERENT: return "different";
    case EXIT_INTERRUPTED:
    case EXIT_HANGUP: return "interrupted";
    default: return "failed";
  }
}

// The file as an absolute path, so that a search months later finds it.
std::string AbsoluteFile(const std::string& file) {
  // Empty and "-" (standard stream) are kept as they are, as is the text when absolute() fails.
  if (file.empty() || file == "-") return file;
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(Utf8Path(file), ignored);
  return absolute.empty() ? file : PathUtf8(absolute.lexically_normal());
}

}  // namespace

// Whether records are written, and where, is settled once here from --record and --no-record.
PortRecorder::PortRecorder(const CliRequest& request, std::ostream& err, const std::vector<PortTarget>& targets,
                           std::string operation, std::string file, std::string sha256, bool recordStart)
    : place_(ChooseRecordPlace(request.record, request.noRecord)),
      err_(err),
      operation_(std::move(operation)),
      file_(std::move(file)),
      sha256_(std::move(sha256)),
      recordStart_(recordStart),
      label_(request.label),
      program_(request.program),
      targets_(targets) {}

// The fields every record of a port shares. Each port gets its own file unless FILE is "-", and
// the label is expanded with the port's 1-based position and its file name.
RecordEntry PortRecorder::Entry(const PortTarget& target, std::size_t index) const {
  RecordEntry entry;
  entry.program = program_;
  entry.operation = operation_;
  entry.port = target.label;
  entry.device = DeviceBehind(target.device);
  entry.usbSerial = UsbSerialNumber(target.device);
  if (!file_.empty()) entry.file = AbsoluteFile(file_ == "-" ? file_ : PortFile(file_, target));
  if (!label_.empty()) entry.label = ExpandLabel(label_, index + 1, PortFileName(target));
  return entry;
}

void PortRecorder::Started(const PortTarget& target, std::size_t index) {
  // A start is recorded only when the command asked for it and recording is on.
  if (!recordStart_ || !place_.enabled) return;
  RecordEntry entry = Entry(target, index);
  entry.event = "started";
  entry.result = "started";
  Append(entry);
}

void PortRecorder::Ended(const PortTarget& target, std::size_t index, const PortResult& result, double seconds) {
  Record(target, index, result, seconds, operation_);
}

// The port's position is found by matching its device in the targets. If none matches, the index
// equals the number of targets, so the label's number is one past the last port.
void PortRecorder::EndedPart(const PortTarget& target, const PortResult& result, double seconds) {
  std::size_t index = 0;
  while (index < targets_.size() && targets_[index].device != target.device) ++index;
  Record(target, index, result, seconds, result.operation);
}

void PortRecorder::Record(const PortTarget& target, std::size_t index, const PortResult& result, double seconds,
                          const std::string& operation) {
  if (!place_.enabled) return;
  RecordEntry entry = Entry(target, index);
  entry.event = "ended";
  entry.operation = operation;
  // An upgrade that stopped at its backup returns the backup's result: its file is the backup.
  const bool own = result.operation == operation;
  if (own && !result.file.empty()) entry.file = AbsoluteFile(result.file);
  entry.variant = result.variant;
  // An upgrade whose verify failed or did not run still wrote every block of its image.
  if (own) {
    // Preference order: the result's own hash, then its image's hash, then the hash this recorder
    // was given, but only on success.
    entry.sha256 = !result.sha256.empty()        ? result.sha256
                   : !result.imageSha256.empty() ? result.imageSha256
                   : result.exitCode == EXIT_OK  ? sha256_
                                                 : "";
  }
  // Blocks done are recorded when the variant is known or some blocks moved, so a failure before
  // any transfer leaves the field unset.
  if (own && (result.variant >= 0 || result.blocks > 0)) entry.blocksDone = result.blocks;
  if (result.variant >= 0) entry.blocksTotal = BlockCount(result.variant);
  entry.result = ResultName(result.exitCode);
  entry.exitCode = result.exitCode;
  // A warning is appended to the message after a space.
  entry.message = result.warning.empty() ? result.message : result.message + " " + result.warning;
  entry.durationSeconds = seconds;
  Append(entry);
}

// Only the first failure to write is reported, under the lock, so several ports failing together
// give one warning; later failures stay silent.
void PortRecorder::Append(const RecordEntry& entry) {
  const AppendOutcome outcome = AppendRecord(place_, entry);
  if (outcome.written) return;
  std::lock_guard lock(mutex_);
  if (warned_) return;
  warned_ = true;
  err_ << "morvane-cli: " << RecordWarningText(place_.path, outcome.reason) << "\n" << std::flush;
}

}  // namespace morvane
