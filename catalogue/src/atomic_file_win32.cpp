// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "base/file_moves.h"
#include "base/unique_handle.h"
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

// Opens a fresh temporary file beside the destination, shared with no one.
// The leading dot keeps the name clear of the reserved device names (a file
// "COM1.bin" is the port). An invalid owner and the system's code on failure.
UniqueHandle CreateTemporary(const std::wstring& folder, const std::wstring& name, std::wstring& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::wstring stem = folder + L"." + name.substr(0, 64);
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t suffix[40];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu.%u.tmp", GetCurrentProcessId(),
                  counter.fetch_add(1));
    tempPath = stem + suffix;
    UniqueHandle file(
        CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid()) return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  tempPath.clear();
  return UniqueHandle();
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
  if (replace || !NameWasTaken()) return AtomicFile::Committed::Failed;
  const std::string from = Utf8(temporary);
  const std::string to = Utf8(destination);
  if (PlaceBeside([&](int attempt) { return KeptName(to, attempt); },
                  [&](const std::string& name) { return MoveWithoutReplacing(from, name); }, keptAs)) {
    return AtomicFile::Committed::Taken;
  }
  return AtomicFile::Committed::Failed;
}

}  // namespace

struct AtomicFile::State {
  ~State() { Discard(); }
  Opened Open(const std::string& path, bool replace);
  bool Write(std::span<const std::uint8_t> bytes);
  Committed Commit();
  void Discard();

  bool replace_ = true;
  UniqueHandle file_;  // the temporary file
  std::string destination_;
  std::string temporary_;
  std::string keptAs_;
  bool committed_ = false;
};

AtomicFile::AtomicFile() : state_(std::make_unique<State>()) {}
AtomicFile::~AtomicFile() = default;

// No room is taken ahead on Windows: `reserve` is not used.
AtomicFile::Opened AtomicFile::Open(const std::string& path, bool replace, std::uint64_t) {
  return state_->Open(path, replace);
}
bool AtomicFile::Write(std::span<const std::uint8_t> bytes) { return state_->Write(bytes); }
AtomicFile::Committed AtomicFile::Commit() { return state_->Commit(); }
const std::string& AtomicFile::KeptAs() const { return state_->keptAs_; }

AtomicFile::Opened AtomicFile::State::Open(const std::string& path, bool replace) {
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
  file_ = CreateTemporary(folder, name, temporary);
  if (!file_.Valid()) {
    // The existing file is never written in place instead.
    const DWORD err = GetLastError();
    const bool noLeaveOrRoom = err == ERROR_ACCESS_DENIED || err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL;
    return existing && noLeaveOrRoom ? Opened::CannotReplace : Opened::CannotCreate;
  }
  temporary_ = Utf8(temporary);
  return Opened::Ready;
}

bool AtomicFile::State::Write(std::span<const std::uint8_t> bytes) {
  if (!file_.Valid()) return false;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(file_.Get(), bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

AtomicFile::Committed AtomicFile::State::Commit() {
  if (!file_.Valid()) return Committed::Failed;
  // The bytes are on the disk before the rename.
  if (!FlushFileBuffers(file_.Get())) return Committed::Failed;
  // Closed here, not by the owner, so that a failing close is seen.
  if (!CloseHandle(file_.Release())) return Committed::Failed;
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

void AtomicFile::State::Discard() {
  file_.Reset();
  if (!temporary_.empty() && !committed_ && temporary_ != keptAs_) {
    if (const std::optional<std::wstring> temporary = WideExact(temporary_)) DeleteFileW(temporary->c_str());
  }
  temporary_.clear();
}

}  // namespace morvane
