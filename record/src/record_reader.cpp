// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_reader.h"

#include <cstring>
#include <span>

#include "base/sha256.h"

namespace morvane {

namespace {

constexpr std::size_t CHUNK = 1 << 20;

}  // namespace

RecordLineReader::RecordLineReader(std::FILE* file) : file_(file), buffer_(CHUNK) {}

bool RecordLineReader::Give(std::string_view& line, std::string_view text, std::size_t taken, bool overlong) {
  line = overlong ? std::string_view() : text;
  overlong_ = overlong;
  begin_ += taken;
  consumed_ += taken;
  return true;
}

bool RecordLineReader::Next(std::string_view& line) {
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const std::size_t held = end_ - begin_;
    if (const void* newline = std::memchr(start, '\n', held)) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      const bool overlong = skipping_ || length > RECORD_LINE_MAX;
      skipping_ = false;
      return Give(line, std::string_view(start, length), length + 1, overlong);
    }
    if (eof_) {
      if (held == 0 && !skipping_) return false;
      const bool overlong = skipping_ || held > RECORD_LINE_MAX;
      skipping_ = false;
      return Give(line, std::string_view(start, held), held, overlong);
    }
    if (skipping_ || held > RECORD_LINE_MAX) {
      // Too long to be a line: its bytes are counted and dropped up to its '\n'.
      skipping_ = true;
      consumed_ += held;
      begin_ = end_ = 0;
    } else {
      // Keep the unfinished line at the front; it is short, so there is room behind it.
      std::memmove(buffer_.data(), start, held);
      end_ = held;
      begin_ = 0;
    }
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
