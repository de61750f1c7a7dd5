// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service record as rows for a window, newest first, only the lines a
// search matches. The record is read from its end backwards, a slice at a
// time, so the newest lines are there after the first slice; of each matching
// line only its place in the file is kept (8 bytes), and a row's line is read
// back when it is shown, a few parsed rows at a time in a small cache.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "service/record_filters.h"

namespace morvane {

inline constexpr std::size_t RECORD_COLUMN_COUNT = 9;
// Time (its first 19 characters), operation, port, variant, result, blocks
// (done/total), label, file, and the message with its line breaks as " | ".
extern const std::array<const char*, RECORD_COLUMN_COUNT> RECORD_COLUMN_HEADINGS;

using RecordRow = std::array<std::string, RECORD_COLUMN_COUNT>;

class RecordRows {
 public:
  RecordRows();
  ~RecordRows();
  RecordRows(const RecordRows&) = delete;
  RecordRows& operator=(const RecordRows&) = delete;

  // Opens the record afresh (lines appended since are seen) and starts over
  // with `filters`, nothing indexed yet. false, with the system's words in
  // `reason`, when it cannot be read.
  bool Open(const std::string& path, const HistoryFilters& filters, std::string& reason);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // Reads about `budgetBytes` more of the record, going back towards its
  // start, and indexes the matching lines found. false once nothing is left
  // to read (the start was reached, or reading failed).
  bool IndexMore(std::uint64_t budgetBytes);
  bool Done() const;
  // Whether reading stopped on an error, and the system's words for it.
  bool Failed() const { return !failure_.empty(); }
  const std::string& Failure() const { return failure_; }

  std::size_t RowCount() const { return rows_.size(); }
  // Lines passed over as torn (no whole object, or too long to be a line).
  std::uint64_t TornLines() const { return torn_; }
  std::uint64_t Size() const { return size_; }  // of the record when opened
  std::uint64_t BytesRead() const { return bytesRead_; }  // indexing and rows read back

  // Row `row` (0: the newest matching line), every cell escaped for the
  // screen. A line that no longer reads back as it was indexed (the record was
  // replaced meanwhile) gives a row that says so.
  const RecordRow& Row(std::size_t row) const;

 private:
  void TakeLine(std::uint64_t offset, const char* text, std::size_t length);
  bool ReadAt(std::uint64_t offset, char* into, std::size_t length) const;

  std::FILE* file_ = nullptr;
  HistoryFilters filters_;
  std::uint64_t size_ = 0;
  std::uint64_t pos_ = 0;     // bytes before this offset are not read yet
  std::string carry_;         // the read end of a line whose start lies before pos_
  bool pending_ = false;      // carry_ holds a line (maybe empty) still to be taken
  bool skipping_ = false;     // inside a line too long to hold, back to its start
  bool atEnd_ = true;         // the next line found is the file's last
  std::uint64_t torn_ = 0;
  std::string failure_;
  // Offset (low 40 bits) and length (high 24) of each matching line; a deque
  // grows without copying, so a million rows never need twice their room.
  std::deque<std::uint64_t> rows_;
  mutable std::uint64_t bytesRead_ = 0;
  struct Cached {
    std::size_t row = SIZE_MAX;
    RecordRow cells;
  };
  mutable std::vector<Cached> cache_;
  std::vector<char> block_;
};

// The cells of a parsed record line, escaped.
RecordRow RecordRowOf(const FlatJsonObject& line);

}  // namespace morvane
