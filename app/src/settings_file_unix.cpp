// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/settings_file.h"
#include "base/unique_fd.h"

namespace morvane {

namespace {

// The C library's stream over `fd`, which then owns the descriptor.
std::FILE* Stream(UniqueFd fd, const char* mode) {
  std::FILE* file = fdopen(fd.Get(), mode);
  if (file != nullptr) fd.Release();
  return file;
}

}  // namespace

std::optional<std::string> ReadWorkingDirectory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return directory.string();
}

char DirectorySeparator() { return '/'; }

std::FILE* OpenRegularFileForReading(const std::string& path) {
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return nullptr;
  struct stat st {};
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (fstat(fd.Get(), &st) != 0 ||
#ifndef MORVANE_BREAK_CONFIG_FIFO  // broken on purpose when defined: scripts/fuzz-prove.sh
      !S_ISREG(st.st_mode) ||
#endif
      flags < 0 ||
      fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return nullptr;
  }
  return Stream(std::move(fd), "rb");
}

std::FILE* OpenRegularFileForWriting(const std::string& path, std::uint64_t largestLinked) {
#ifdef MORVANE_BREAK_CONFIG_LINK
  largestLinked = UINT64_MAX;  // broken on purpose: scripts/fuzz-prove.sh
#endif
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
  constexpr int FLAGS = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  bool linked = false;
  UniqueFd fd(open(path.c_str(), FLAGS | O_NOFOLLOW, 0666));
  if (!fd.Valid() && errno == ELOOP) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return nullptr;
    linked = true;
    fd.Reset(open(path.c_str(), FLAGS, 0666));
  }
  if (!fd.Valid()) return nullptr;
  struct stat st {};
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      // Another name for the file (a hard link) is as good as a symbolic link.
      ((linked || st.st_nlink > 1) && static_cast<std::uint64_t>(st.st_size) > largestLinked) ||
      fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return nullptr;
  }
  return Stream(std::move(fd), "wb");
}

bool CutOpenFile(std::FILE* file, std::uint64_t length) {
  return std::fflush(file) == 0 && ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

bool FolderNamesKeepBlanks() { return true; }

}  // namespace morvane
