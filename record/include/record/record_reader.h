// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the record back a line at a time, in memory that does not grow with
// the record, and checking its chain.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_json.h"

namespace morvane {

class RecordLineReader {
 public:
  explicit RecordLineReader(std::FILE* file);
  // The next line without its '\n'; false at the end. The view lasts until the next call.
  bool Next(std::string_view& line);
  // Whether reading stopped on an error rather than at the end.
  bool Failed() const { return failed_; }

 private:
  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool failed_ = false;
};

// The chain of a record read from its first line: each whole line must carry
// the hash of the whole line before it. Torn lines (no whole object) are
// counted and passed over, as the writers pass over them.
class RecordChain {
 public:
  enum class Verdict { Linked, Torn, Broken };
  // `parsed` holds the line's members afterwards when it is whole.
  Verdict Feed(std::string_view line, FlatJsonObject& parsed);
  std::uint64_t Lines() const { return lines_; }
  std::uint64_t TornLines() const { return torn_; }

 private:
  std::string lastHash_;
  bool first_ = true;
  std::uint64_t lines_ = 0;
  std::uint64_t torn_ = 0;
};

// The SHA-256 of a line's bytes, as the next line's "prev" carries it.
std::string RecordLineHash(std::string_view line);

}  // namespace morvane
