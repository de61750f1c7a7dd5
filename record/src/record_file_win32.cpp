// SPDX-License-Identifier: GPL-3.0-or-later
// The record file on Windows.
//
// Why FILE_APPEND_DATA, one WriteFile a line and LockFileEx: a handle opened
// for appending only writes each WriteFile at the end of the file, so writers
// never overwrite each other. The lock makes "read the last line's hash, then
// append" one step for the chain. It covers one byte far past any real end of
// the file: Windows locks are mandatory, and a lock over the data would stop
// a reader (morvane-cli history) in the middle of the record.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "base/file_moves.h"
#include "base/unique_handle.h"
#include "base/utf16.h"
#include "base/system_text.h"
#include "record/service_record.h"
#include "record_file.h"

namespace morvane {

// One handle serves every call: Open requests append and read access on it, so Append, Size,
// ReadAt and the lock all work through it.
struct RecordFile::Impl {
  UniqueHandle handle;
};

namespace {

// The lock's single byte sits at offset 0x7FFFFFFF << 32 (low DWORD zero). Open and Close must
// pass the same offset and a length of 1, because an unlock only matches the exact range that was
// locked.
constexpr DWORD LOCK_OFFSET_HIGH = 0x7FFFFFFF;

// An unset variable and an empty one both give "", so callers treat them alike.
std::string Environment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value != nullptr ? Utf8(value) : std::string();
}

// Two handles are the same file when the volume serial and both halves of the file index match. If
// either query fails, the result is false, which makes Open try again.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{};
  BY_HANDLE_FILE_INFORMATION y{};
  return ::GetFileInformationByHandle(a, &x) && ::GetFileInformationByHandle(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

RecordFile::RecordFile() : impl_(new Impl) {}

RecordFile::~RecordFile() {
  // Close runs first so the lock byte is released before the handle is freed.
  Close();
  delete impl_;
}

void RecordFile::Close() {
  // On a handle that was opened but never locked, UnlockFileEx just fails, and its result is
  // ignored.
  if (impl_->handle.Valid()) {
    OVERLAPPED at{};
    at.OffsetHigh = LOCK_OFFSET_HIGH;
    ::UnlockFileEx(impl_->handle.Get(), 0, 1, 0, &at);
  }
  impl_->handle.Reset();
}

bool RecordFile::Open(const std::string& path, bool createFolder, std::string& reason) {
  path_ = path;
  const std::wstring wide = Wide(path);
  if (createFolder) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(wide).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) {
      reason = "cannot make the folder " + Utf8(folder.wstring()) + ": " + error.message();
      return false;
    }
  }
  // Each attempt opens the file, checks it, waits for the lock, and then confirms the path still
  // names the locked file. A file renamed aside by the previous holder is dropped, and the next
  // attempt's OPEN_ALWAYS creates or finds the new one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // FILE_SHARE_DELETE: another writer may rename the record aside while this one waits.
    HANDLE h = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      reason = SystemErrorText(::GetLastError());
      return false;
    }
    // The handle is stored before the checks, so every failed check below leaves it in impl_ for
    // Close or the destructor to release.
    impl_->handle.Reset(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info)) {
      reason = "it is a device, not a file";
      return false;
    }
    // Because the handle opened the reparse point itself rather than its target, a link shows up
    // here.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      reason = "it is a symbolic link; the record is written to a file of its own only";
      return false;
    }
    if (info.nNumberOfLinks > 1) {
      reason = "it has other names (a hard link); the record is written to a file of its own only";
      return false;
    }
    OVERLAPPED at{};
    at.OffsetHigh = LOCK_OFFSET_HIGH;
    // With no LOCKFILE_FAIL_IMMEDIATELY, this waits until the current holder unlocks or closes.
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
      reason = "cannot lock it: " + SystemErrorText(::GetLastError());
      return false;
    }
    // The writer before us may have renamed the file aside while we waited.
    UniqueHandle named(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // If the path is missing because it was renamed and not yet recreated, named is invalid and
    // the loop retries.
    if (named.Valid() && SameFile(named.Get(), h)) return true;
    // Releases both the lock and the handle before the next attempt.
    Close();
  }
  reason = "it keeps being renamed";
  return false;
}

std::uint64_t RecordFile::Size() const {
  LARGE_INTEGER size{};
  // A failed query reads as an empty file, so AppendRecord then does not rotate.
  if (!::GetFileSizeEx(impl_->handle.Get(), &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Reads are positional on the shared handle. For example, offset 5,000,000,000 gives OffsetHigh 1
// and Offset 705,032,704. Each request is capped at 1 << 30 bytes so the DWORD cast cannot cut it.
// A zero-byte read means the end of the file was reached, which counts as failure.
bool RecordFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    if (!::ReadFile(impl_->handle.Get(), data + done, want, &n, &at) || n == 0) return false;
    done += n;
  }
  return true;
}

bool RecordFile::Append(std::string_view bytes, std::string& reason) {
  DWORD written = 0;
  // A null OVERLAPPED leaves placement to the append-only access, which puts the write at the end.
  if (!::WriteFile(impl_->handle.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    reason = SystemErrorText(::GetLastError());
    return false;
  }
  // A short write is reported, not retried.
  if (written != bytes.size()) {
    reason = "only part of the line was written";
    return false;
  }
  return true;
}

bool RecordFile::RenameTo(const std::string& aside, std::string& reason) {
  if (MoveWithoutReplacing(path_, aside)) return true;
  // The error is taken before the reason is built, since building it could change the thread's
  // last error.
  const DWORD err = ::GetLastError();
  reason = "cannot rename it to " + aside + ": " + SystemErrorText(err);
  // The caller asks whether the name was taken.
  ::SetLastError(err);
  return false;
}

// OPEN_ALWAYS creates the checkpoint if it is missing. The write never truncates, so any bytes
// past offset plus size stay as they were.
bool WriteInPlace(const std::string& path, std::uint64_t offset, std::string_view bytes, std::string& reason) {
  // Shared for reading and writing: a reader of the checkpoint never stops a writer.
  UniqueHandle file(::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) {
    reason = "cannot open " + path + ": " + SystemErrorText(::GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.Get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || info.nNumberOfLinks > 1) {
    reason = path + " is not a file of its own";
    return false;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  if (!::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) ||
      written != bytes.size()) {
    reason = "cannot write " + path + ": " + SystemErrorText(::GetLastError());
    return false;
  }
  return true;
}

// Reads up to `most` bytes from the start. An empty file gives true with `bytes` empty; only an
// open or read failure gives false.
bool ReadSmallFile(const std::string& path, std::string& bytes, std::size_t most) {
  UniqueHandle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  bytes.resize(most);
  std::size_t done = 0;
  while (done < most) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(most - done), &got, nullptr)) return false;
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return true;
}

void RenameIfPresent(const std::string& from, const std::string& to) {
  ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0);
}

// Taken from the environment, so this is "" when the variable is unset.
std::string PlatformHost() { return Environment(L"COMPUTERNAME"); }

std::string PlatformUser() { return Environment(L"USERNAME"); }

// `why` is set only when the result is "".
std::string PlatformRecordFolder(std::string& why) {
  const std::string local = Environment(L"LOCALAPPDATA");
  if (local.empty()) {
    why = "LOCALAPPDATA is not set";
    return "";
  }
  return local + "\\Morvane";
}



}  // namespace morvane
