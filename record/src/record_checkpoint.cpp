// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_checkpoint.h"

#include <charconv>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/json_line.h"
#include "base/json.h"
#include "base/sha256.h"
#include "record_file.h"

namespace morvane {

namespace {

constexpr const char* CHECKPOINT_SUFFIX = ".checkpoint";

// The bytes pass through char8_t, so they are read as UTF-8 rather than in the platform's narrow
// encoding.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

// The value must be an unquoted JSON number that from_chars reads to its end. "12x", "-1", a
// quoted "12" and an empty value all fail, and out may not be set then.
bool Number(const FlatJsonObject& object, const char* key, std::uint64_t& out) {
  const JsonMember* member = object.Find(key);
  if (member == nullptr || member->isString) return false;
  const std::string& text = member->value;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Gives "1 line" but "2 lines".
std::string Lines(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

std::string RecordCheckpointPath(const std::string& recordPath) { return recordPath + CHECKPOINT_SUFFIX; }

namespace {

// NextRecordCheckpointSlot writes this key last, which is why ParseSlot uses rfind to find the
// hashed text's end.
constexpr std::string_view CHECK_KEY = ",\"check\":\"";

std::string Sha256Of(std::string_view text) {
  return Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// One slot's checkpoint, when it is whole: it parses and carries the SHA-256
// of the text before its "check".
std::optional<RecordCheckpoint> ParseSlot(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\0')) text.remove_suffix(1);
  const std::size_t check = text.rfind(CHECK_KEY);
  FlatJsonObject object;
  // Trailing spaces, the newline and NUL bytes were trimmed above, so the padding of a whole slot
  // does not spoil the parse.
  if (check == std::string_view::npos || !object.Parse(text)) return std::nullopt;
  const JsonMember* sum = object.Find("check");
  const JsonMember* last = object.Find("last");
  RecordCheckpoint c;
  // A slot counts only if its check equals the SHA-256 of everything before ",\"check\":\"" and
  // seq, lines and size are numbers with last a string. A torn slot fails this test.
  if (sum == nullptr || sum->value != Sha256Of(text.substr(0, check)) || last == nullptr || !last->isString ||
      !Number(object, "seq", c.sequence) || !Number(object, "lines", c.lines) || !Number(object, "size", c.size)) {
    return std::nullopt;
  }
  c.last = last->value;
  // "before" and "cut" are optional; a missing "before" stays 0.
  Number(object, "before", c.before);
  if (const JsonMember* cut = object.Find("cut"); cut != nullptr && cut->isString) c.cut = cut->value;
  return c;
}

}  // namespace

std::optional<RecordCheckpoint> ReadRecordCheckpoint(const std::string& recordPath) {
  std::string bytes;
  // At most two slots' bytes are read. The second slot is tried only when the file runs past the
  // first.
  if (!ReadSmallFile(RecordCheckpointPath(recordPath), bytes, 2 * RECORD_CHECKPOINT_SLOT)) return std::nullopt;
  std::optional<RecordCheckpoint> newest;
  for (int slot = 0; slot < 2; ++slot) {
    const std::size_t at = static_cast<std::size_t>(slot) * RECORD_CHECKPOINT_SLOT;
    if (at >= bytes.size()) break;
    std::optional<RecordCheckpoint> c = ParseSlot(std::string_view(bytes).substr(at, RECORD_CHECKPOINT_SLOT));
    // The higher sequence wins: slot 0 with seq 7 and slot 1 with seq 8 gives slot 1. On equal
    // sequences slot 0 is kept.
    if (c && (!newest || c->sequence > newest->sequence)) {
      c->slot = slot;
      newest = std::move(c);
    }
  }
  return newest;
}

std::pair<std::uint64_t, std::string> NextRecordCheckpointSlot(const RecordCheckpoint& checkpoint) {
  // The write goes to the slot not read from. A slot of -1 (no checkpoint yet) gives slot 0 with
  // seq 1.
  const int slot = checkpoint.slot == 0 ? 1 : 0;
  JsonLine out;
  out.Number("seq", static_cast<std::int64_t>(checkpoint.sequence + 1));
  out.Number("lines", static_cast<std::int64_t>(checkpoint.lines));
  out.Number("size", static_cast<std::int64_t>(checkpoint.size));
  out.Text("last", checkpoint.last);
  if (checkpoint.before > 0) out.Number("before", static_cast<std::int64_t>(checkpoint.before));
  if (!checkpoint.cut.empty()) out.Text("cut", checkpoint.cut);
  std::string text = out.Open();
  text += std::string(CHECK_KEY) + Sha256Of(text) + "\"}";
  // The slot is padded to its size; a text that would not fit is no slot.
  text.resize(RECORD_CHECKPOINT_SLOT - 1, ' ');
  text += '\n';
  // Each slot is exactly RECORD_CHECKPOINT_SLOT bytes, so slot 1 begins at offset 2048.
  return {static_cast<std::uint64_t>(slot) * RECORD_CHECKPOINT_SLOT, text};
}

bool RotatedRecordsBeside(const std::string& recordPath) {
  const std::filesystem::path record = PathOf(recordPath);
  const std::string stem = Utf8Name(record.stem());
  // For "service-record.jsonl" the stem is "service-record" and the extension ".jsonl".
  const std::string extension = Utf8Name(record.filename()).substr(stem.size());
  std::error_code error;
  std::filesystem::path folder = record.parent_path();
  // A bare file name has an empty parent, so the current directory is searched.
  if (folder.empty()) folder = ".";
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // "service-record-20261213T101100Z.jsonl", as the rotation names them.
    const std::string name = Utf8Name(it->path());
    // A match needs the stem, a '-', a digit and then the extension. For example,
    // "service-record-x.jsonl" does not match. The strict length test guarantees the digit's
    // position exists; a directory error simply ends the loop.
    if (name.size() > stem.size() + 1 + extension.size() && name.compare(0, stem.size() + 1, stem + "-") == 0 &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0 &&
        name[stem.size() + 1] >= '0' && name[stem.size() + 1] <= '9') {
      return true;
    }
  }
  return false;
}

RecordEndCheck::RecordEndCheck(std::string checkpointPath, std::optional<RecordCheckpoint> checkpoint,
                               bool rotatedBefore)
    : checkpointPath_(std::move(checkpointPath)), checkpoint_(std::move(checkpoint)), rotatedBefore_(rotatedBefore) {}

void RecordEndCheck::Feed(const RecordChain& chain, RecordChain::Verdict verdict, const FlatJsonObject& parsed) {
  // Torn lines are passed over. Broken ones still count as whole, and also in breaks_.
  if (verdict == RecordChain::Verdict::Torn) return;
  if (verdict == RecordChain::Verdict::Broken) ++breaks_;
  ++whole_;
  if (!firstSeen_) {
    firstSeen_ = true;
    const JsonMember* prev = parsed.Find("prev");
    // A non-empty prev on the first whole line points at a line this file does not hold.
    firstLinksBack_ = prev != nullptr && !prev->value.empty();
  }
  // lastAt_ is set once, at the first whole line whose hash equals the checkpoint's last.
  if (checkpoint_ && lastAt_ == 0 && chain.LastHash() == checkpoint_->last) lastAt_ = whole_;
}

std::vector<std::string> RecordEndCheck::Findings() const {
  std::vector<std::string> findings;
  // Rotated files beside the record explain a first line that links back, so no start cut is
  // reported then.
  if (firstLinksBack_ && !rotatedBefore_) {
    findings.push_back("its first line carries the hash of a line before it, and no file the record was rotated "
                       "into lies beside it: the record was cut at its start");
  }
  if (checkpointPath_.empty()) return findings;
  if (!checkpoint_) {
    if (whole_ > 0) {
      findings.push_back("there is no checkpoint " + checkpointPath_ +
                         " beside it, which every append replaces: its end cannot be checked");
    }
    return findings;
  }
  const RecordCheckpoint& c = *checkpoint_;
  if (!c.cut.empty()) findings.push_back("an append found it cut or edited at its end: " + c.cut);
  // A checkpoint of zero lines names no last line to look for.
  if (c.lines == 0) return findings;
  if (lastAt_ == 0) {
    findings.push_back("the line written last (line " + std::to_string(c.lines) + ", with hash " + c.last +
                       ", as " + checkpointPath_ + " names it) is not in it: the record was cut or edited at its end");
  } else if (lastAt_ < c.lines) {
    findings.push_back(Lines(c.lines - lastAt_) + " written before the last one " +
                       (c.lines - lastAt_ == 1 ? "is" : "are") + " missing" +
                       (breaks_ == 0 ? ": the record was cut at its start" : ""));
  } else if (lastAt_ > c.lines) {
    // The last line found later than counted means lines were added before it.
    findings.push_back("it holds " + Lines(lastAt_ - c.lines) + " more before the one written last than " +
                       checkpointPath_ + " counts: the record was edited");
  }
  return findings;
}

}  // namespace morvane
