// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_moves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/unique_fd.h"

namespace morvane {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// The kernel's own no-replace calls come first: renameat2 moves in one step,
// link leaves the file two names for a moment. A file system that has neither
// (FAT through FUSE: renameat2 EINVAL, link EPERM) gets the claim.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  UniqueFd claim(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!claim.Valid()) return false;
  struct stat claimed {};
  const bool known = fstat(claim.Get(), &claimed) == 0;
  claim.Reset();
  struct stat now {};
  if (!known || lstat(to.c_str(), &now) != 0 || !SameFile(now, claimed) || now.st_size != 0) {
    errno = EEXIST;
    return false;
  }
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  const int err = errno;
  if (lstat(to.c_str(), &now) == 0 && SameFile(now, claimed)) unlink(to.c_str());
  errno = err;
  return false;
}

bool NameWasTaken() { return errno == EEXIST; }

}  // namespace morvane
