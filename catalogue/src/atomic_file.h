// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file access the ROM image needs, one implementation per platform
// (atomic_file_unix.cpp, atomic_file_win32.cpp). Paths are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvane {

// A file that takes the place of `path` only when every byte is written.
// Open prepares the way before the content is known, so a destination that
// cannot be written fails before any work is done: the bytes go to a
// temporary file in the same folder (on Linux an unnamed one, which a killed
// run leaves nowhere), and Commit flushes it and gives it the name. Destroying
// it uncommitted removes the temporary file and leaves the destination as it
// was.
//
// Where the folder takes no new file, an existing file is written in place,
// but only when the new content is sure to fit in what the file already holds
// (its length and its allocated blocks) and within the process's file-size
// limit: a failed save never changes the old file. A device or FIFO is
// written directly.
class AtomicFile {
 public:
  enum class Committed { Done, Failed, Taken };

  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // False when the file cannot be created: a missing or read-only folder, a
  // destination that is a directory, a device or FIFO that refuses to open, a
  // symbolic link the kernel will not follow, a disk without `reserve` bytes
  // free. Without `replace` the final step never replaces a file that exists
  // by then.
  bool Open(const std::string& path, bool replace, std::uint64_t reserve = 0);
  // The number of bytes that will follow; false when they cannot be written
  // without putting the old file at risk.
  bool Begin(std::uint64_t size);
  // Writes all of `bytes` or reports false. The bytes must stay valid until
  // Commit: they may have to be written once more, in place.
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes, closes and puts the file in place. Taken: `replace` was not
  // given and a file took the name meanwhile; the new content is kept under
  // KeptAs() instead.
  Committed Commit();
  const std::string& KeptAs() const { return keptAs_; }

 private:
  enum class Mode { Closed, Unnamed, Temporary, InPlace, Direct };

  bool SwitchToInPlace();
  bool WriteInPlace(std::span<const std::uint8_t> bytes);
  bool InPlaceIsSafe() const;
  bool NameUnnamed(const std::string& name);
  Committed PlaceTemporary();
  void Discard();

  Mode mode_ = Mode::Closed;
  bool replace_ = true;
  int fd_ = -1;        // the temporary file, or the destination itself
  int existing_ = -1;  // the existing destination, open for writing
  std::uint64_t size_ = 0;
  std::uint64_t existingSize_ = 0;
  std::uint64_t existingAllocated_ = 0;
  std::uint64_t offset_ = 0;  // bytes written in place so far
  std::string destination_;
  std::string temporary_;
  std::string keptAs_;
  std::string created_;  // a dangling link's target this writer created
  std::uint64_t createdDevice_ = 0;
  std::uint64_t createdInode_ = 0;
  std::vector<std::span<const std::uint8_t>> written_;
  bool committed_ = false;
};

}  // namespace morvane
