// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_reader.h"

#include <cstring>
#include <span>

#include "record/sha256.h"

namespace morvane {

namespace {

constexpr std::size_t CHUNK = 1 << 20;

}  // namespace

RecordLineReader::RecordLineReader(std::FILE* file) : file_(file), buffer_(CHUNK) {}

bool RecordLineReader::Next(std::string_view& line) {
  for (;;) {
    const char* start = buffer_.data() + begin_;
    if (const void* newline = std::memchr(start, '\n', end_ - begin_)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      line = std::string_view(start, length);
      begin_ += length + 1;
      return true;
    }
    if (eof_) {
      if (begin_ == end_) return false;
      line = std::string_view(start, end_ - begin_);
      begin_ = end_;
      return true;
    }
    // Keep the unfinished line at the front; grow only for a line longer than the buffer.
    std::memmove(buffer_.data(), start, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += n;
    if (n == 0) {
      eof_ = true;
      failed_ = std::ferror(file_) != 0;
    }
  }
}

std::string RecordLineHash(std::string_view line) {
  return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

RecordChain::Verdict RecordChain::Feed(std::string_view line, FlatJsonObject& parsed) {
  ++lines_;
  const JsonMember* prev = nullptr;
  if (!parsed.Parse(line) || (prev = parsed.Find("prev")) == nullptr || !prev->isString) {
    ++torn_;
    return Verdict::Torn;
  }
  // The first line of a file links to the file before it (a rotated one), which is not here.
  const bool linked = first_ || prev->value == lastHash_;
  first_ = false;
  lastHash_ = RecordLineHash(line);
  return linked ? Verdict::Linked : Verdict::Broken;
}

}  // namespace morvane
