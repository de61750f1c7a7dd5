// SPDX-License-Identifier: GPL-3.0-or-later
#include "temporary_file_unix.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace morvane::unix_files {

UniqueFd CreateUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  return UniqueFd(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return UniqueFd();
#endif
}

// EOPNOTSUPP from the file system, EISDIR or EINVAL from a kernel without O_TMPFILE.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The kernel applies the umask (and any default ACL) to mode 0666, so the
// file ends up with the permissions a plain create would have given it.
UniqueFd CreateTemporary(const std::string& folder, const std::string& name, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  // A short prefix of the name keeps the temporary name within NAME_MAX.
  const std::string stem = (folder == "/" ? "/" : folder + "/") + "." + name.substr(0, 64);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()), counter.fetch_add(1));
    tempPath = stem + suffix;
    UniqueFd fd(open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Valid()) return fd;
    if (errno != EEXIST) break;
  }
  tempPath.clear();
  return UniqueFd();
}

bool NameUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // No /proc: naming the descriptor itself needs a privilege, but may work.
  return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace morvane::unix_files
