// SPDX-License-Identifier: GPL-3.0-or-later
// The record file on POSIX systems.
//
// Why O_APPEND, one write() a line and flock(): O_APPEND makes the kernel put
// each write at the end of the file, so writers never overwrite each other,
// and a line in one write() is never interleaved with another on a local
// file system. The lock is still needed: the chain reads the last line's hash
// before appending, and that read and the append must be one step. flock()
// rather than fcntl() locks: fcntl locks belong to the process, so the
// sixteen port threads of one morvane-cli would not exclude each other, while
// flock locks belong to the open file, which each append opens on its own.
// Linux's NFS client turns flock into byte-range locks the server sees.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_moves.h"
#include "base/unique_fd.h"
#include "record/service_record.h"
#include "record_file.h"

namespace morvane {

struct RecordFile::Impl {
  UniqueFd fd;
  UniqueFd reader;  // opened by the first ReadAt, kept for the rest of the append
};

namespace {

std::string SystemText(int error) { return std::strerror(error); }

bool MakeFolders(const std::string& path, std::string& reason) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    reason = "cannot make the folder " + folder.string() + ": " + error.message();
    return false;
  }
  return true;
}

}  // namespace

RecordFile::RecordFile() : impl_(new Impl) {}

RecordFile::~RecordFile() { delete impl_; }

void RecordFile::Close() {
  impl_->reader.Reset();
  impl_->fd.Reset();
}

bool RecordFile::Open(const std::string& path, bool createFolder, std::string& reason) {
  path_ = path;
  if (createFolder && !MakeFolders(path, reason)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                          0644);
    if (fd < 0) {
      const int error = errno;
      if (error == ELOOP) {
        reason = "it is a symbolic link; the record is written to a file of its own only";
      } else if (error == ENXIO) {
        reason = "it is a FIFO or a device, not a file";
      } else {
        reason = SystemText(error);
      }
      return false;
    }
    impl_->fd.Reset(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
      reason = SystemText(errno);
      return false;
    }
    if (!S_ISREG(opened.st_mode)) {
      reason = S_ISDIR(opened.st_mode) ? "it is a folder" : "it is a FIFO or a device, not a file";
      return false;
    }
    if (opened.st_nlink > 1) {
      reason = "it has other names (a hard link); the record is written to a file of its own only";
      return false;
    }
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        reason = "cannot lock it: " + SystemText(errno);
        return false;
      }
    }
    // The writer before us may have rotated the file away while we waited.
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return true;
    }
    impl_->fd.Reset();
  }
  reason = "it keeps being renamed";
  return false;
}

std::uint64_t RecordFile::Size() const {
  struct stat st {};
  if (::fstat(impl_->fd.Get(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool RecordFile::ReadAt(std::uint64_t offset, char* data, std::size_t size) const {
  // Opened for writing only: read through a second descriptor of the same
  // file, opened once, as every step of an append takes place under its lock.
  UniqueFd& reader = impl_->reader;
  if (!reader.Valid()) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", impl_->fd.Get());
    reader.Reset(::open(procPath, O_RDONLY | O_CLOEXEC));
    if (!reader.Valid()) reader.Reset(::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  }
  if (!reader.Valid()) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(reader.Get(), data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool RecordFile::Append(std::string_view bytes, std::string& reason) {
  // Past `ulimit -f` the kernel would write part of the line: refuse the whole of it instead.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      Size() + bytes.size() > limit.rlim_cur) {
    reason = "the line would pass the file size limit (ulimit -f) of " + std::to_string(limit.rlim_cur) + " bytes";
    return false;
  }
  for (;;) {
    const ssize_t n = ::write(impl_->fd.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = SystemText(errno);
      return false;
    }
    if (static_cast<std::size_t>(n) != bytes.size()) {
      // Short: the disk filled or the size limit was reached mid-line; readers skip the torn piece.
      reason = "only part of the line was written";
      return false;
    }
    return true;
  }
}

bool RecordFile::RenameTo(const std::string& aside, std::string& reason) {
  if (MoveWithoutReplacing(path_, aside)) return true;
  const int err = errno;
  reason = "cannot rename it to " + aside + ": " + SystemText(err);
  // The caller asks whether the name was taken.
  errno = err;
  return false;
}

bool WriteInPlace(const std::string& path, std::uint64_t offset, std::string_view bytes, std::string& reason) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!fd.Valid()) {
    reason = "cannot open " + path + ": " + SystemText(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
    reason = path + " is not a file of its own";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = "cannot write " + path + ": " + SystemText(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadSmallFile(const std::string& path, std::string& bytes, std::size_t most) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return false;
  bytes.resize(most);
  std::size_t done = 0;
  while (done < most) {
    const ssize_t n = ::pread(fd.Get(), bytes.data() + done, most - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return true;
}

void RenameIfPresent(const std::string& from, const std::string& to) { ::rename(from.c_str(), to.c_str()); }

std::string PlatformHost() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string PlatformUser() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  const char* user = std::getenv("USER");
  return user != nullptr ? user : std::to_string(::geteuid());
}

std::string PlatformRecordFolder(std::string& why) {
  // XDG: a relative XDG_STATE_HOME is invalid and is ignored.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return (std::filesystem::path(state) / "morvane").string();
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    why = "neither XDG_STATE_HOME nor HOME is set";
    return "";
  }
  return (std::filesystem::path(home) / ".local" / "state" / "morvane").string();
}

}  // namespace morvane
