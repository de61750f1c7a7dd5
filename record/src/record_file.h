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

// Puts `bytes` in place as the whole of the small file at `path`: written to
// `path` + ".new" first, then renamed over it, so a reader finds the old or
// the new content, never a part. Called under the record's lock, which keeps
// writers off the ".new" name. A link or a folder there is refused.
bool ReplaceSmallFile(const std::string& path, std::string_view bytes, std::string& reason);
// Renames a file that may be missing; a missing one is no failure.
void RenameIfPresent(const std::string& from, const std::string& to);

// This computer's and this user's names; the default place of the record ("" when there is none).
std::string PlatformHost();
std::string PlatformUser();
std::string PlatformRecordFolder(std::string& why);

}  // namespace morvane
