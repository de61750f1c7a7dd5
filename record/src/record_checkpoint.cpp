// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/record_checkpoint.h"

#include <charconv>
#include <filesystem>
#include <fstream>

#include "record/json_line.h"
#include "record/record_json.h"

namespace morvane {

namespace {

constexpr const char* CHECKPOINT_SUFFIX = ".checkpoint";
constexpr std::size_t CHECKPOINT_MOST = 64 * 1024;  // a checkpoint is one short line

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

bool Number(const FlatJsonObject& object, const char* key, std::uint64_t& out) {
  const JsonMember* member = object.Find(key);
  if (member == nullptr || member->isString) return false;
  const std::string& text = member->value;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Lines(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

std::string RecordCheckpointPath(const std::string& recordPath) { return recordPath + CHECKPOINT_SUFFIX; }

std::optional<RecordCheckpoint> ReadRecordCheckpoint(const std::string& recordPath) {
  std::ifstream in(PathOf(RecordCheckpointPath(recordPath)), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(CHECKPOINT_MOST, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  FlatJsonObject object;
  RecordCheckpoint checkpoint;
  const JsonMember* last = nullptr;
  if (!object.Parse(text) || !Number(object, "lines", checkpoint.lines) || !Number(object, "size", checkpoint.size) ||
      (last = object.Find("last")) == nullptr || !last->isString) {
    return std::nullopt;
  }
  checkpoint.last = last->value;
  Number(object, "before", checkpoint.before);
  if (const JsonMember* cut = object.Find("cut"); cut != nullptr && cut->isString) checkpoint.cut = cut->value;
  return checkpoint;
}

std::string RecordCheckpointText(const RecordCheckpoint& checkpoint) {
  JsonLine out;
  out.Number("lines", static_cast<std::int64_t>(checkpoint.lines));
  out.Number("size", static_cast<std::int64_t>(checkpoint.size));
  out.Text("last", checkpoint.last);
  if (checkpoint.before > 0) out.Number("before", static_cast<std::int64_t>(checkpoint.before));
  if (!checkpoint.cut.empty()) out.Text("cut", checkpoint.cut);
  return out.Open() + "}\n";
}

bool RotatedRecordsBeside(const std::string& recordPath) {
  const std::filesystem::path record = PathOf(recordPath);
  const std::string stem = Utf8Name(record.stem());
  const std::string extension = Utf8Name(record.filename()).substr(stem.size());
  std::error_code error;
  std::filesystem::path folder = record.parent_path();
  if (folder.empty()) folder = ".";
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // "service-record-20261213T101100Z.jsonl", as the rotation names them.
    const std::string name = Utf8Name(it->path());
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
  if (verdict == RecordChain::Verdict::Torn) return;
  if (verdict == RecordChain::Verdict::Broken) ++breaks_;
  ++whole_;
  if (!firstSeen_) {
    firstSeen_ = true;
    const JsonMember* prev = parsed.Find("prev");
    firstLinksBack_ = prev != nullptr && !prev->value.empty();
  }
  if (checkpoint_ && lastAt_ == 0 && chain.LastHash() == checkpoint_->last) lastAt_ = whole_;
}

std::vector<std::string> RecordEndCheck::Findings() const {
  std::vector<std::string> findings;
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
  if (c.lines == 0) return findings;
  if (lastAt_ == 0) {
    findings.push_back("the line written last (line " + std::to_string(c.lines) + ", with hash " + c.last +
                       ", as " + checkpointPath_ + " names it) is not in it: the record was cut or edited at its end");
  } else if (lastAt_ < c.lines) {
    findings.push_back(Lines(c.lines - lastAt_) + " written before the last one " +
                       (c.lines - lastAt_ == 1 ? "is" : "are") + " missing" +
                       (breaks_ == 0 ? ": the record was cut at its start" : ""));
  } else if (lastAt_ > c.lines) {
    findings.push_back("it holds " + Lines(lastAt_ - c.lines) + " more before the one written last than " +
                       checkpointPath_ + " counts: the record was edited");
  }
  return findings;
}

}  // namespace morvane
