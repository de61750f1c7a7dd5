// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// morvane-cli's lines in the service record: one per port when its operation
// ends, and one when a read or an upgrade starts. A line that cannot be
// written changes nothing of the run; the first such failure is told in one
// warning line on standard error.

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "cli/request.h"
#include "cli/output.h"
#include "cli/port_target.h"
#include "record/service_record.h"

namespace morvane {

class PortRecorder {
 public:
  // `file`: the file of the operation ({port} still in it); `sha256`: of the
  // blocks written, when the command knows it before the ports run.
  PortRecorder(const CliRequest& request, std::ostream& err, const std::vector<PortTarget>& targets,
               std::string operation, std::string file = {}, std::string sha256 = {}, bool recordStart = false);

  void Started(const PortTarget& target, std::size_t index);
  void Ended(const PortTarget& target, std::size_t index, const PortResult& result, double seconds);
  // A line for a part of an operation (the backup of an upgrade).
  void EndedPart(const PortTarget& target, const PortResult& result, double seconds);

 private:
  RecordEntry Entry(const PortTarget& target, std::size_t index) const;
  void Record(const PortTarget& target, std::size_t index, const PortResult& result, double seconds,
              const std::string& operation);
  void Append(const RecordEntry& entry);

  RecordPlace place_;
  std::ostream& err_;
  std::string operation_;
  std::string file_;
  std::string sha256_;
  bool recordStart_;
  std::string label_;
  std::string program_;
  std::vector<PortTarget> targets_;
  std::mutex mutex_;
  bool warned_ = false;
};

}  // namespace morvane
