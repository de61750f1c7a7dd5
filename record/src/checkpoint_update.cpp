// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkpoint_update.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/json.h"
#include "record/service_record.h"
#include "record_file.h"

namespace morvane {

namespace {

constexpr std::size_t PIECE = 1 << 20;
// Whole lines a stopped writer may have added without its checkpoint: a few lines, never megabytes.
constexpr std::uint64_t CHAINED_ON_MOST = 4 * 1024 * 1024;

// Each line of bytes [from, to), as the record's reader gives it: one longer
// than RECORD_LINE_MAX as an empty line, without holding it. False when a read fails.
bool EachLine(const RecordFile& file, std::uint64_t from, std::uint64_t to,
              const std::function<void(std::string_view)>& each) {
  // Most appends find nothing after the checkpoint: no buffer to fill then.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(PIECE, to > from ? to - from : 0)));
  std::string pending;
  bool skipping = false;
  for (std::uint64_t at = from; at < to;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - at));
    if (!file.ReadAt(at, buffer.data(), n)) return false;
    at += n;
    std::string_view chunk(buffer.data(), n);
    while (!chunk.empty()) {
      const std::size_t newline = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, newline);
      if (!skipping && pending.size() + piece.size() > RECORD_LINE_MAX) {
        skipping = true;
        pending.clear();
      }
      if (!skipping) pending.append(piece);
      if (newline == std::string_view::npos) break;
      each(skipping ? std::string_view() : std::string_view(pending));
      pending.clear();
      skipping = false;
      chunk.remove_prefix(newline + 1);
    }
  }
  if (skipping || !pending.empty()) each(skipping ? std::string_view() : std::string_view(pending));
  return true;
}

// The whole lines of the file, counted from its start.
std::uint64_t WholeLines(const RecordFile& file, std::uint64_t size) {
  RecordChain chain;
  FlatJsonObject object;
  EachLine(file, 0, size, [&](std::string_view line) { chain.Feed(line, object); });
  return chain.Lines() - chain.TornLines();
}

// Whole lines added after the checkpoint's end, each carrying the hash of the
// one before, the first the checkpoint's last: their count, or nothing.
std::optional<std::uint64_t> ChainedOn(const RecordFile& file, const RecordCheckpoint& c, std::uint64_t size,
                                       const std::string& lastHash) {
  if (c.size > size || size - c.size > CHAINED_ON_MOST) return std::nullopt;
  if (c.size == size) return c.last == lastHash ? std::optional<std::uint64_t>(0) : std::nullopt;
  std::string running = c.last;
  std::uint64_t added = 0;
  bool linked = true;
  FlatJsonObject object;
  const bool read = EachLine(file, c.size, size, [&](std::string_view line) {
    const JsonMember* prev = nullptr;
    if (!linked || !object.Parse(line) || (prev = object.Find("prev")) == nullptr || !prev->isString) return;
    linked = prev->value == running;
    running = RecordLineHash(line);
    ++added;
  });
  if (!read || !linked || running != lastHash) return std::nullopt;
  return added;
}

}  // namespace

RecordCheckpoint CheckpointBeforeAppend(const RecordFile& file, const std::optional<RecordCheckpoint>& found,
                                        std::uint64_t size, const std::string& lastHash) {
  if (found) {
    if (const std::optional<std::uint64_t> added = ChainedOn(file, *found, size, lastHash)) {
      RecordCheckpoint c = *found;
      c.lines += *added;
      c.size = size;
      c.last = lastHash;
      return c;
    }
  }
  RecordCheckpoint counted;
  counted.size = size;
  counted.last = lastHash;
  if (found) {
    counted.sequence = found->sequence;
    counted.slot = found->slot;
  }
  if (size == 0 && !found) return counted;
  counted.lines = WholeLines(file, size);
  if (!found) {
    counted.before = counted.lines;
    return counted;
  }
  counted.before = found->before;
  counted.cut = !found->cut.empty()
                    ? found->cut
                    : "at " + RecordTimeNow() + " it held " + std::to_string(size) + " bytes ending in line " +
                          std::to_string(counted.lines) + ", where the append before had left " +
                          std::to_string(found->size) + " bytes ending in line " + std::to_string(found->lines) +
                          " with hash " + found->last;
  return counted;
}

}  // namespace morvane
