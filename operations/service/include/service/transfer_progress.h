// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where an operation on a port tells how far it is: the terminal program's
// output, or a window's view of the port. Calls come from the port's thread.

#include <cstdint>
#include <string>

namespace morvane {

class TransferProgress {
 public:
  virtual ~TransferProgress() = default;
  // A step begins: `operation` ("read", "upgrade", "verify") over `totalBlocks` (0: not known yet).
  virtual void Start(const std::string& port, const std::string& operation, std::uint32_t totalBlocks) = 0;
  virtual void Progress(const std::string& port, std::uint32_t done, std::uint32_t total, std::uint64_t bytes) = 0;
  // Something the user is told on the way ("waiting for the receiver on COM1 (power it on)").
  virtual void Note(const std::string& port, const std::string& text) = 0;
  // A passing state ("all blocks in; checking the line"), until the next change.
  virtual void Passing(const std::string& port, const std::string& text) = 0;
};

}  // namespace morvane
