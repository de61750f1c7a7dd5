// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// history's filters: made once from the command line, then asked of each
// line, first on its bytes (most lines are passed over unparsed), then on
// its parsed fields.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/request.h"
#include "base/json.h"

namespace morvane {

struct HistoryFilters {
  std::vector<std::string> ports;
  std::optional<std::string> label, operation, sha256, file;
  std::optional<int> variant;
  bool failed = false;
  std::string since, until;
  std::vector<std::string> devices;  // the ports' devices, resolved once
  // For each filter, texts one of which a matching line holds as it stands:
  // most lines are passed over without being parsed.
  std::vector<std::vector<std::string>> mustHold;
};

// The filters of `request`; a value no line can match is a usage error.
HistoryFilters MakeHistoryFilters(const CliRequest& request);
// Whether the line may match, judged on its bytes: the texts each filter needs,
// and the time the writers put first.
bool HistoryCandidate(const HistoryFilters& filters, std::string_view line);
// Whether the parsed line matches every filter.
bool HistoryMatches(const HistoryFilters& filters, const FlatJsonObject& line);

}  // namespace morvane
