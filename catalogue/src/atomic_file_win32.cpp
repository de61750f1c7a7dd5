// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "base/utf16.h"

namespace morvane {

namespace {

// The folder part with its separator ("" for a bare name), and the name.
void SplitPath(const std::wstring& path, std::wstring& folder, std::wstring& name) {
  auto cut = path.find_last_of(L"\\/");
  // "C:name" is a name in the current folder of drive C.
  if (cut == std::wstring::npos && path.size() >= 2 && path[1] == L':') cut = 1;
  if (cut == std::wstring::npos) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
}

// Opens a fresh temporary file beside the destination. The leading dot keeps
// the name clear of the reserved device names (a file "COM1.bin" is the port).
int CreateTemporary(const std::wstring& folder, const std::wstring& name, std::wstring& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::wstring stem = folder + L"." + name.substr(0, 64);
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[40];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu.%u.tmp", GetCurrentProcessId(),
                  counter.fetch_add(1));
    tempPath = stem + suffix;
    int fd = -1;
    // Binary: the CRT's text mode would turn every 0x0A byte into 0x0D 0x0A.
    const errno_t err = _wsopen_s(&fd, tempPath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                  _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (err == 0) return fd;
    if (err != EEXIST) {
      errno = err;
      break;
    }
  }
  tempPath.clear();
  return -1;
}

// Renames the finished temporary file to `destination`, or beside it as
// ".new" when replacing is not allowed and the name is taken.
AtomicFile::Committed Place(const std::wstring& temporary, const std::wstring& destination, bool replace,
                            std::string& keptAs) {
  // Write-through: the call returns once the rename itself is on the disk.
  // Without leave to replace, a file that took the name meanwhile stays.
  // Every file system Windows writes (FAT included) renames without replacing.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(temporary.c_str(), destination.c_str(), flags)) {
    return AtomicFile::Committed::Done;
  }
  const DWORD err = GetLastError();
  if (replace || (err != ERROR_ALREADY_EXISTS && err != ERROR_FILE_EXISTS)) return AtomicFile::Committed::Failed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring kept = destination + (attempt == 0 ? std::wstring(L".new") : L".new" + std::to_wstring(attempt));
    if (MoveFileExW(temporary.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH)) {
      keptAs = Utf8(kept);
      return AtomicFile::Committed::Taken;
    }
    const DWORD again = GetLastError();
    if (again != ERROR_ALREADY_EXISTS && again != ERROR_FILE_EXISTS) break;
  }
  return AtomicFile::Committed::Failed;
}

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

AtomicFile::Opened AtomicFile::Open(const std::string& path, bool replace, std::uint64_t) {
  Discard();
  committed_ = false;
  replace_ = replace;
  keptAs_.clear();
  // Bytes that are not UTF-8 name no file.
  const std::optional<std::wstring> wideDestination = WideExact(path);
  if (path.empty() || !wideDestination) return Opened::CannotCreate;
  const std::wstring& destination = *wideDestination;
  destination_ = path;

  const DWORD attributes = GetFileAttributesW(destination.c_str());
  const bool existing = attributes != INVALID_FILE_ATTRIBUTES;
  if (existing) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Opened::CannotCreate;
    // A read-only file stays protected, as it would be from a plain open for writing.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return Opened::CannotCreate;
  } else {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) return Opened::CannotCreate;
  }

  std::wstring folder;
  std::wstring name;
  SplitPath(destination, folder, name);
  if (name.empty() || name == L"." || name == L"..") return Opened::CannotCreate;

  std::wstring temporary;
  fd_ = CreateTemporary(folder, name, temporary);
  if (fd_ < 0) {
    // The existing file is never written in place instead.
    return existing && (errno == EACCES || errno == ENOSPC) ? Opened::CannotReplace : Opened::CannotCreate;
  }
  temporary_ = Utf8(temporary);
  return Opened::Ready;
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
    const int n = _write(fd_, bytes.data(), chunk);
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

AtomicFile::Committed AtomicFile::Commit() {
  if (fd_ < 0) return Committed::Failed;
  // _commit is FlushFileBuffers: the bytes are on the disk before the rename.
  if (_commit(fd_) != 0) return Committed::Failed;
  const int fd = fd_;
  fd_ = -1;
  if (_close(fd) != 0) return Committed::Failed;
  const std::optional<std::wstring> wideTemporary = WideExact(temporary_);
  const std::optional<std::wstring> wideDestination = WideExact(destination_);
  if (!wideTemporary || !wideDestination) return Committed::Failed;
  const Committed placed = Place(*wideTemporary, *wideDestination, replace_, keptAs_);
  committed_ = placed != Committed::Failed;
  if (placed == Committed::Failed) {
    // Every byte is on the disk: the image stays under its temporary name,
    // which the caller gives the user, and is never thrown away.
    keptAs_ = temporary_;
  }
  return placed;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    _close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty() && !committed_ && temporary_ != keptAs_) {
    if (const std::optional<std::wstring> temporary = WideExact(temporary_)) DeleteFileW(temporary->c_str());
  }
  temporary_.clear();
}

}  // namespace morvane
