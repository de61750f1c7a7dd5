// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What proves the record's end: a small file beside it ("<record>.checkpoint")
// that every append replaces, under the record's lock, with the number of
// whole lines, the file's size and the hash of the last line it wrote. It
// holds two slots, each with a number and its own SHA-256; an append writes
// the older slot in place, so a reader always finds the newer whole one
// (a slot cut short by a crash is no slot), without a rename or a flush. The
// chain alone shows a line edited or removed in the middle; the checkpoint
// shows lines removed or edited at the end, and lines removed at the start
// (the count falls short while the end still matches). Someone who rewrites
// both the record and its checkpoint is not seen.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/record_reader.h"

namespace morvane {

struct RecordCheckpoint {
  std::uint64_t lines = 0;  // whole lines in the file
  std::uint64_t size = 0;   // the file's size after the last append
  std::string last;         // RecordLineHash of the last line written
  // Whole lines the file held when its first checkpoint was made (a record
  // begun before there were checkpoints); 0 for a record begun with one.
  std::uint64_t before = 0;
  // What a writer found when the file did not end as the last writer had left
  // it; kept from then on, so that a later append does not hide it.
  std::string cut;
  std::uint64_t sequence = 0;  // which slot is newer; 0: no checkpoint yet
  int slot = -1;               // the slot it was read from
};

inline constexpr std::size_t RECORD_CHECKPOINT_SLOT = 2048;

// "service-record.jsonl" -> "service-record.jsonl.checkpoint"
std::string RecordCheckpointPath(const std::string& recordPath);
// The checkpoint beside the record; nothing when there is none or it is no checkpoint.
std::optional<RecordCheckpoint> ReadRecordCheckpoint(const std::string& recordPath);
// The slot that follows `checkpoint` as read (sequence one higher, the other
// slot): its offset in the file and its RECORD_CHECKPOINT_SLOT bytes, one
// JSON line padded with spaces.
std::pair<std::uint64_t, std::string> NextRecordCheckpointSlot(const RecordCheckpoint& checkpoint);

// Whether files the record was rotated into lie beside it: "service-record-*.jsonl".
bool RotatedRecordsBeside(const std::string& recordPath);

// The end of a record checked against its checkpoint while the chain is
// checked: fed every line with the chain's verdict, then asked for what it
// found, each finding one sentence.
class RecordEndCheck {
 public:
  // `checkpointPath` names the checkpoint in the findings; "" for a record
  // read from standard input, which has none to check against.
  RecordEndCheck(std::string checkpointPath, std::optional<RecordCheckpoint> checkpoint, bool rotatedBefore);
  void Feed(const RecordChain& chain, RecordChain::Verdict verdict, const FlatJsonObject& parsed);
  // What shows that the record was cut or edited at an end; empty when nothing does.
  std::vector<std::string> Findings() const;
  // Whether the end was checked at all (there was a checkpoint).
  bool EndChecked() const { return checkpoint_.has_value(); }

 private:
  std::string checkpointPath_;
  std::optional<RecordCheckpoint> checkpoint_;
  bool rotatedBefore_;
  std::uint64_t whole_ = 0;
  std::uint64_t lastAt_ = 0;  // the whole line that carries the checkpoint's hash; 0: none
  std::uint64_t breaks_ = 0;
  bool firstSeen_ = false;
  bool firstLinksBack_ = false;
};

}  // namespace morvane
