// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the record back a line at a time, in memory that does not grow with
// the record, and checking its chain.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace morvane {

// A record line is well under 4 KiB; one longer than this is no line any
// writer made, and is read as a torn one.
inline constexpr std::size_t RECORD_LINE_MAX = 64 * 1024;

class RecordLineReader {
 public:
  explicit RecordLineReader(std::FILE* file);
  // The next line without its '\n'; false at the end. The view lasts until the
  // next call. A line longer than RECORD_LINE_MAX is passed over without being
  // held and given as an empty line, which no reader takes for a whole one:
  // memory stays the same whatever the file holds.
  bool Next(std::string_view& line);
  // Whether reading stopped on an error rather than at the end.
  bool Failed() const { return failed_; }
  // Whether the last line given was longer than RECORD_LINE_MAX.
  bool Overlong() const { return overlong_; }
  // Bytes of the file taken so far, up to and including the last line's '\n'.
  std::uint64_t Consumed() const { return consumed_; }

 private:
  bool Give(std::string_view& line, std::string_view text, std::size_t taken, bool overlong);

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  bool skipping_ = false;  // inside a line too long to hold, until its '\n'
  bool overlong_ = false;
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
  // The hash of the last whole line fed; "" before the first.
  const std::string& LastHash() const { return lastHash_; }

 private:
  std::string lastHash_;
  bool first_ = true;
  std::uint64_t lines_ = 0;
  std::uint64_t torn_ = 0;
};

// The SHA-256 of a line's bytes, as the next line's "prev" carries it.
std::string RecordLineHash(std::string_view line);

}  // namespace morvane
