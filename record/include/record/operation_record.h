// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One operation of the control panel in the service record: a "started" line
// when a read or an upgrade begins, one line when it ends, and an
// "interrupted" line when the user closed its dialog before that. Nothing is
// shown: a line that cannot be written is told on standard error only.

#include <chrono>
#include <cstdint>
#include <string>

#include "record/service_record.h"

namespace morvane {

class OperationRecord {
 public:
  explicit OperationRecord(std::string operation);
  ~OperationRecord();
  OperationRecord(const OperationRecord&) = delete;
  OperationRecord& operator=(const OperationRecord&) = delete;

  // The port ("COM1"), the device it opens, and the file the operation works on.
  // `usbSerial`: the serial number of the port's USB adapter, "" when none.
  void Begin(const std::string& port, const std::string& device, std::string usbSerial, std::string file = {});
  // A "started" line; the dialog is then interrupted unless it ends.
  void Started();
  // The ending line, once: result "ok", "failed" or "interrupted", and the message shown (or what was done).
  void Ended(const char* result, const std::string& message, int variant = -1, std::string sha256 = {},
             std::int64_t done = -1, std::int64_t total = -1);
  bool IsEnded() const { return ended_; }

 private:
  void Append(RecordEntry entry);

  RecordEntry base_;
  std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
  bool begun_flag_ = false;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace morvane
