// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service record's filters, as the history command and a window that
// shows the record both search it: made once from the values as typed, then
// asked of each line, first on its bytes (most lines are passed over
// unparsed), then on its parsed fields.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace morvane {

// What is searched for, as typed: a port (as named or its device), a label
// (contained), an operation, a date, time or age for since and until, the
// start of a SHA-256, a file (its path or its name alone), a variant number.
struct HistoryQuery {
  std::vector<std::string> ports;
  std::optional<std::string> label, operation, since, until, sha256, file, variant;
  bool failed = false;  // only operations that did not succeed
};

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

// What a refusal calls each value: the command line's options, or a window's fields.
struct HistoryFieldNames {
  const char* operation = "--operation";
  const char* sha256 = "--sha256";
  const char* variant = "--variant";
  const char* since = "--since";
  const char* until = "--until";
};

// The filters of `query`; nothing, with `refusal` saying why in `names`
// ("--sha256 must be 8 to 64 hex digits ..."), for a value no line can match.
std::optional<HistoryFilters> MakeHistoryFilters(const HistoryQuery& query, std::string& refusal,
                                                 const HistoryFieldNames& names = {});
// Whether the line may match, judged on its bytes: the texts each filter needs,
// and the time the writers put first.
bool HistoryCandidate(const HistoryFilters& filters, std::string_view line);
// Whether the parsed line matches every filter.
bool HistoryMatches(const HistoryFilters& filters, const FlatJsonObject& line);

}  // namespace morvane
