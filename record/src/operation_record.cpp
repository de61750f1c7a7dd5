// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/operation_record.h"

#include <filesystem>
#include <iostream>
#include <utility>

#include "base/device_behind.h"
#include "base/utf8_path.h"

namespace morvane {

// The program is fixed as "morvane". The port, device and file are filled in only by Begin.
OperationRecord::OperationRecord(std::string operation) {
  base_.program = "morvane";
  base_.operation = std::move(operation);
}

OperationRecord::~OperationRecord() {
  // A started operation left without an ending gets an "interrupted" line; one never started
  // writes nothing here.
  if (started_ && !ended_) Ended("interrupted", "cancelled");
}

void OperationRecord::Begin(const std::string& port, const std::string& device, std::string usbSerial,
                            std::string file) {
  base_.port = port;
  base_.device = DeviceBehind(device);
  base_.usbSerial = std::move(usbSerial);
  if (!file.empty()) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(Utf8Path(file), ignored);
    // The file is recorded as an absolute, normalized path. If absolute() fails and returns empty,
    // the text is kept as given.
    base_.file = absolute.empty() ? file : PathUtf8(absolute.lexically_normal());
  }
  // The clock restarts here, so durationSeconds measures from Begin rather than from construction.
  begun_ = std::chrono::steady_clock::now();
  begun_flag_ = true;
}

void OperationRecord::Started() {
  // Nothing is written before Begin, and a second call is ignored, so there is at most one
  // "started" line.
  if (!begun_flag_ || started_) return;
  started_ = true;
  RecordEntry entry = base_;
  entry.event = "started";
  entry.result = "started";
  Append(entry);
}

void OperationRecord::Ended(const char* result, const std::string& message, int variant, std::string sha256,
                         std::int64_t done, std::int64_t total) {
  // Only the first Ended call writes. A later one, such as the destructor's, does nothing.
  if (!begun_flag_ || ended_) return;
  ended_ = true;
  RecordEntry entry = base_;
  entry.event = "ended";
  entry.result = result;
  entry.message = message;
  entry.variant = variant;
  entry.sha256 = std::move(sha256);
  entry.blocksDone = done;
  entry.blocksTotal = total;
  entry.durationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
  Append(entry);
}

void OperationRecord::Append(RecordEntry entry) {
  // The place is chosen anew on every append, with no option given. A disabled record stays
  // silent; a line that fails to write is only reported on standard error.
  const RecordPlace place = ChooseRecordPlace(std::nullopt, false);
  const AppendOutcome outcome = AppendRecord(place, entry);
  if (!outcome.written && place.enabled) {
    std::cerr << "morvane: " << RecordWarningText(place.path, outcome.reason) << std::endl;
  }
}

}  // namespace morvane
