// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/record_chain_check.h"

#include <optional>

#include "base/json.h"
#include "record/record_checkpoint.h"
#include "record/record_reader.h"

namespace morvane {

// Holds everything one check needs across calls, so CheckMore can resume at the line where the
// last budget ran out.
struct RecordChainCheck::State {
  // An empty record path gives the end check an empty checkpoint path and no checkpoint; its third
  // argument is then true. Otherwise the third argument follows RotatedRecordsBeside.
  State(std::FILE* file, const std::string& path)
      : reader(file),
        end(path.empty() ? std::string() : RecordCheckpointPath(path),
            path.empty() ? std::nullopt : ReadRecordCheckpoint(path), path.empty() || RotatedRecordsBeside(path)) {}
  RecordLineReader reader;
  RecordChain chain;
  RecordEndCheck end;
  FlatJsonObject object;
  // The chain's line count just after each line whose verdict was Broken, in file order.
  std::vector<std::uint64_t> breaks;
  bool done = false;
};

RecordChainCheck::RecordChainCheck(std::FILE* file, const std::string& recordPath)
    : state_(std::make_unique<State>(file, recordPath)) {}

RecordChainCheck::~RecordChainCheck() = default;

// Reads whole lines until the reader's consumed count reaches `budgetBytes` past where this call
// began. The budget is tested only before each line, so the last line can run past it; a budget of
// 0 reads nothing. Each line goes first to the chain, then to the end check together with the
// chain's verdict. Returns true while lines remain.
bool RecordChainCheck::CheckMore(std::uint64_t budgetBytes) {
  State& s = *state_;
  const std::uint64_t until = s.reader.Consumed() + budgetBytes;
  std::string_view line;
  while (!s.done && s.reader.Consumed() < until) {
    // Both end of input and a read failure set `done` for good; Failed() reports the reader's own
    // state.
    if (!s.reader.Next(line)) {
      s.done = true;
      break;
    }
    const RecordChain::Verdict verdict = s.chain.Feed(line, s.object);
    s.end.Feed(s.chain, verdict, s.object);
    if (verdict == RecordChain::Verdict::Broken) s.breaks.push_back(s.chain.Lines());
  }
  return !s.done;
}

bool RecordChainCheck::Done() const { return state_->done; }
bool RecordChainCheck::Failed() const { return state_->reader.Failed(); }
std::uint64_t RecordChainCheck::BytesChecked() const { return state_->reader.Consumed(); }
// Torn lines are counted in Lines(), so they are taken off here.
std::uint64_t RecordChainCheck::WholeLines() const { return state_->chain.Lines() - state_->chain.TornLines(); }
std::uint64_t RecordChainCheck::TornLines() const { return state_->chain.TornLines(); }
const std::vector<std::uint64_t>& RecordChainCheck::Breaks() const { return state_->breaks; }
std::vector<std::string> RecordChainCheck::Findings() const { return state_->end.Findings(); }
bool RecordChainCheck::EndChecked() const { return state_->end.EndChecked(); }

std::string ChainBreakText(std::uint64_t line) {
  return "line " + std::to_string(line) +
         ": it does not carry the hash of the line before it: the record was cut or edited there";
}

// Example: 3 whole lines, 1 torn, 1 break and the end checked with no findings give "3 lines, 1
// torn (skipped), chain broken in 1 place, ends as written".
std::string ChainVerdictText(const RecordChainCheck& check) {
  const std::uint64_t whole = check.WholeLines();
  std::string text = std::to_string(whole) + (whole == 1 ? " line" : " lines");
  if (check.TornLines() > 0) text += ", " + std::to_string(check.TornLines()) + " torn (skipped)";
  const std::size_t breaks = check.Breaks().size();
  text += breaks == 0 ? ", chain whole"
                      : ", chain broken in " + std::to_string(breaks) + " place" + (breaks == 1 ? "" : "s");
  // Any end finding outranks EndChecked, so "ends as written" appears only when nothing was found.
  if (!check.Findings().empty()) return text + ", not as it was written at its ends";
  return check.EndChecked() ? text + ", ends as written" : text;
}

}  // namespace morvane
