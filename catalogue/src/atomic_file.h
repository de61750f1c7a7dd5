#pragma once
// The file access the ROM image needs, one implementation per platform
// (atomic_file_posix.cpp, atomic_file_win32.cpp). Paths are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A file that replaces `path` only when every byte is written: the bytes go to
// a temporary file in the same folder, which Commit flushes and renames over
// the destination. Destroying it uncommitted removes the temporary file and
// leaves the destination as it was.
//
// Where no temporary file can work, an existing file is written in place, as
// a plain write would: when its folder takes no new file, or when the folder's
// file system has no room for a second copy beside a file at least as large.
// A device or FIFO is written directly.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // False when the file cannot be created: a missing folder, a destination
  // that is a directory, a device that refuses to open, a symbolic link the
  // kernel will not follow. `size` is the number of bytes that will follow.
  bool Create(const std::string& path, std::uint64_t size);
  // Writes all of `bytes` or reports false. The bytes must stay valid until
  // Commit: they may have to be written once more, in place.
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes, closes and puts the file in place; false when any of that fails.
  bool Commit();

 private:
  enum class Mode { Closed, Temporary, InPlace, Direct };

  bool SwitchToInPlace();
  bool WriteInPlace(std::span<const std::uint8_t> bytes);
  void Discard();

  Mode mode_ = Mode::Closed;
  int fd_ = -1;        // the temporary file, or the destination itself
  int existing_ = -1;  // the existing destination, open for writing
  std::uint64_t size_ = 0;
  std::uint64_t existingSize_ = 0;
  std::uint64_t existingAllocated_ = 0;
  std::uint64_t offset_ = 0;  // bytes written in place so far
  std::string destination_;
  std::string temporary_;
  std::string created_;  // a dangling link's target this writer created
  std::uint64_t createdDevice_ = 0;
  std::uint64_t createdInode_ = 0;
  std::vector<std::span<const std::uint8_t>> written_;
  bool committed_ = false;
};

// A regular file opened for reading.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // False when the path cannot be opened or is not a regular file.
  bool Open(const std::string& path);
  std::optional<std::uint64_t> Length() const;
  // Fills all of `into` from the start of the file; false on a short read or an error.
  bool ReadAll(std::span<std::uint8_t> into);

 private:
  int fd_ = -1;
};
