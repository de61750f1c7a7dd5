// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check of a record's chain from its first line, and of its ends against
// the checkpoint beside it, in slices a window can take between two ticks;
// with the words history --check and the window both give for what it finds.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace morvane {

class RecordChainCheck {
 public:
  // `file` is read from where it stands and stays the caller's. `recordPath`
  // finds the checkpoint and rotated records beside it; "" for a record read
  // from standard input, whose chain alone is checked.
  RecordChainCheck(std::FILE* file, const std::string& recordPath);
  ~RecordChainCheck();
  RecordChainCheck(const RecordChainCheck&) = delete;
  RecordChainCheck& operator=(const RecordChainCheck&) = delete;

  // Checks about `budgetBytes` more of the record; false once it is all read.
  bool CheckMore(std::uint64_t budgetBytes);
  bool Done() const;
  bool Failed() const;  // reading stopped on an error
  std::uint64_t BytesChecked() const;

  std::uint64_t WholeLines() const;
  std::uint64_t TornLines() const;
  // The numbers of the lines (from 1) that do not carry the hash of the line before them.
  const std::vector<std::uint64_t>& Breaks() const;
  // Once done: what shows the record cut or edited at an end, one sentence each.
  std::vector<std::string> Findings() const;
  bool EndChecked() const;  // there was a checkpoint to check the end against
  // Once done: nothing broken, nothing found.
  bool Whole() const { return Breaks().empty() && Findings().empty(); }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "line 12: it does not carry the hash of the line before it: the record was cut or edited there"
std::string ChainBreakText(std::uint64_t line);
// "1000 lines, 2 torn (skipped), chain broken in 1 place, ends as written"
std::string ChainVerdictText(const RecordChainCheck& check);

}  // namespace morvane
