// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/record_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/system_files.h"
#include "record/record_reader.h"
#include "service/escaped_text.h"

namespace morvane {

const std::array<const char*, RECORD_COLUMN_COUNT> RECORD_COLUMN_HEADINGS = {
    "Time (UTC)", "Operation", "Port", "Variant", "Result", "Blocks", "Label", "File", "Message"};

namespace {

// Read back from the end in blocks this size: the newest screenful of lines
// lies in the first one.
constexpr std::size_t BLOCK = 64 * 1024;
constexpr std::size_t CACHED_ROWS = 128;
constexpr int OFFSET_BITS = 40;
constexpr std::uint64_t OFFSET_MASK = (std::uint64_t{1} << OFFSET_BITS) - 1;
// How a message's line break shows in one cell, as history's lines show it.
constexpr const char* LINE_BREAK = " | ";

bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool SizeOf(std::FILE* file, std::uint64_t& size) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return false;
  const long long at = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return false;
  const off_t at = ftello(file);
#endif
  if (at < 0) return false;
  size = static_cast<std::uint64_t>(at);
  return true;
}

std::string Value(const FlatJsonObject& line, const char* key) {
  const JsonMember* member = line.Find(key);
  return member != nullptr ? member->value : std::string();
}

// A message of several lines in one cell: "\n" and "\r\n" both break.
std::string MessageCell(const std::string& message) {
  std::string cell;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = message.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = message.size();
    std::size_t stop = end;
    if (stop > start && message[stop - 1] == '\r') --stop;
    if (start > 0) cell += LINE_BREAK;
    cell += TerminalText(std::string_view(message).substr(start, stop - start));
    if (last) return cell;
    start = end + 1;
  }
}

RecordRow ChangedRow() {
  RecordRow row;
  row.back() = "this line changed after the record was read: search again";
  return row;
}

}  // namespace

RecordRow RecordRowOf(const FlatJsonObject& line) {
  std::string blocks = Value(line, "blocks");
  if (!blocks.empty() && !Value(line, "blocks_total").empty()) blocks += "/" + Value(line, "blocks_total");
  std::string time = Value(line, "time");
  if (time.size() > 19) time = time.substr(0, 19);
  RecordRow row;
  const std::string fields[] = {time,   Value(line, "operation"), Value(line, "port"),
                                Value(line, "variant"), Value(line, "result"), blocks,
                                Value(line, "label"), Value(line, "file")};
  for (std::size_t i = 0; i < std::size(fields); ++i) row[i] = TerminalText(fields[i]);
  row.back() = MessageCell(Value(line, "message"));
  return row;
}

RecordRows::RecordRows() : cache_(CACHED_ROWS) {}

RecordRows::~RecordRows() { Close(); }

void RecordRows::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  rows_ = {};
  for (Cached& cached : cache_) cached.row = SIZE_MAX;
  carry_.clear();
  skipping_ = false;
  pending_ = false;
  atEnd_ = true;
  size_ = pos_ = torn_ = bytesRead_ = 0;
  failure_.clear();
}

bool RecordRows::Open(const std::string& path, const HistoryFilters& filters, std::string& reason) {
  Close();
  filters_ = filters;
  file_ = OpenSharedForReading(path, reason);
  if (file_ == nullptr) return false;
  // Unbuffered: blocks and lines are read whole, and a line read back must be
  // what the file holds now, not what a buffer kept.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (!SizeOf(file_, size_)) {
    reason = std::strerror(errno != 0 ? errno : EIO);
    Close();
    return false;
  }
  pos_ = size_;
  return true;
}

bool RecordRows::Done() const { return file_ == nullptr || Failed() || (pos_ == 0 && !pending_ && !skipping_); }

bool RecordRows::ReadAt(std::uint64_t offset, char* into, std::size_t length) const {
  if (!SeekTo(file_, offset)) return false;
  const std::size_t got = std::fread(into, 1, length, file_);
  bytesRead_ += got;
  return got == length;
}

void RecordRows::TakeLine(std::uint64_t offset, const char* text, std::size_t length) {
  const bool last = atEnd_;
  atEnd_ = false;
  // A record ends with a line break: nothing after it is no line.
  if (last && length == 0) return;
  const std::string_view line(text, length);
  // Judged as history judges it: on the bytes first, then parsed.
  if (!HistoryCandidate(filters_, line)) {
    if (line.empty() || line.back() != '}') ++torn_;
    return;
  }
  FlatJsonObject object;
  if (!object.Parse(line)) {
    ++torn_;
    return;
  }
  if (!HistoryMatches(filters_, object)) return;
  if (offset > OFFSET_MASK) {
    failure_ = "the record is larger than this window can show";
    return;
  }
  rows_.push_back(offset | (static_cast<std::uint64_t>(length) << OFFSET_BITS));
}

bool RecordRows::IndexMore(std::uint64_t budgetBytes) {
  std::uint64_t taken = 0;
  while (!Done() && taken < budgetBytes) {
    if (pos_ == 0) {
      // The first line of the file: what is carried, or the long line skipped.
      if (skipping_) {
        ++torn_;
        atEnd_ = false;
        skipping_ = false;
      } else {
        const std::string line = std::move(carry_);
        carry_.clear();
        TakeLine(0, line.data(), line.size());
      }
      pending_ = false;
      break;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, pos_));
    const std::uint64_t start = pos_ - n;
    block_.resize(n + carry_.size());
    if (!ReadAt(start, block_.data(), n)) {
      failure_ = std::ferror(file_) != 0 ? std::strerror(errno != 0 ? errno : EIO) : "the record grew shorter while it was read";
      break;
    }
    std::copy(carry_.begin(), carry_.end(), block_.begin() + static_cast<std::ptrdiff_t>(n));
    carry_.clear();
    taken += n;
    pos_ = start;
    // Lines from the end of the block back: each ends before the previous '\n'.
    std::size_t end = block_.size();
    for (std::size_t i = n; i-- > 0;) {
      if (block_[i] != '\n') continue;
      if (skipping_) {
        ++torn_;
        atEnd_ = false;
        skipping_ = false;
      } else {
        TakeLine(start + i + 1, block_.data() + i + 1, end - i - 1);
      }
      end = i;
    }
    pending_ = false;
    if (skipping_) continue;
    if (end > RECORD_LINE_MAX) {
      // No writer makes a line this long: it is counted as torn without being held.
      skipping_ = true;
    } else {
      carry_.assign(block_.data(), end);
      pending_ = true;
    }
  }
  return !Done();
}

const RecordRow& RecordRows::Row(std::size_t row) const {
  Cached& cached = cache_[row % cache_.size()];
  if (cached.row == row) return cached.cells;
  cached.row = row;
  const std::uint64_t entry = row < rows_.size() ? rows_[row] : 0;
  const std::size_t length = static_cast<std::size_t>(entry >> OFFSET_BITS);
  std::string line(length, '\0');
  FlatJsonObject object;
  if (file_ != nullptr && row < rows_.size() && ReadAt(entry & OFFSET_MASK, line.data(), length) && object.Parse(line)) {
    cached.cells = RecordRowOf(object);
  } else {
    cached.cells = ChangedRow();
  }
  return cached.cells;
}

}  // namespace morvane
