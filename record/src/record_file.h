// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The narrow platform part of the record: a file opened for appending under
// an exclusive advisory lock, refused when it is a link or no regular file.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

class RecordFile {
 public:
  RecordFile();
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens (creating) `path` for appending and waits for its lock; on return
  // the path still names the file locked, so a rotation by another writer is
  // never appended to. False with `reason` when it cannot.
  bool Open(const std::string& path, bool createFolder, std::string& reason);
  std::uint64_t Size() const;
  // Reads `size` bytes at `offset`; false on a short read.
  bool ReadAt(std::uint64_t offset, char* data, std::size_t size) const;
  // One write of all the bytes at the end of the file.
  bool Append(std::string_view bytes, std::string& reason);
  // Renames the locked file to `aside`, never over another file.
  bool RenameTo(const std::string& aside, std::string& reason);
  void Close();

 private:
  struct Impl;
  Impl* impl_;
  std::string path_;
};

// Writes `bytes` at `offset` of the small file at `path`, in place, creating
// it when it is missing; a link, a file with other names or no file at all
// there is refused. No rename and no flush: the record's checkpoint keeps two
// slots and writes the older one, so a reader always finds one whole slot.
bool WriteInPlace(const std::string& path, std::uint64_t offset, std::string_view bytes, std::string& reason);
// Up to `most` bytes from the start of the file at `path`; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& bytes, std::size_t most);
// Renames a file that may be missing; a missing one is no failure.
void RenameIfPresent(const std::string& from, const std::string& to);

// This computer's and this user's names; the default place of the record ("" when there is none).
std::string PlatformHost();
std::string PlatformUser();
std::string PlatformRecordFolder(std::string& why);

}  // namespace morvane
