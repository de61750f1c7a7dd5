// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_names_unix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/unique_fd.h"

namespace morvane::unix_files {

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

}  // namespace

// The kernel has already decided whether a final symbolic link may be
// followed (it opened it); the name found here must lead to the very file it
// opened.
bool NameOfOpenedFile(const std::string& path, const struct stat& opened, std::string& name) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  name = path;
  if (S_ISLNK(st.st_mode)) {
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
    if (!resolved) return false;
    name = resolved.get();
    if (lstat(name.c_str(), &st) != 0) return false;
  }
  return SameFile(st, opened);
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    // assign(count, char): GCC 12 at -O3 takes a literal here for an
    // overlapping copy (-Wrestrict) that cannot happen.
    folder.assign(1, '.');
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// The kernel's own no-replace calls come first; a file system that has
// neither (FAT through FUSE: link gives EPERM, renameat2 EINVAL) gets the
// name claimed by an exclusive create, and the file is renamed over that
// claim while it is still the empty file just made.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
#endif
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

bool KeepBeside(const std::string& destination, std::string& kept,
                const std::function<bool(const std::string&)>& place) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    kept = destination + (attempt == 0 ? std::string(".new") : ".new" + std::to_string(attempt));
    if (place(kept)) return true;
    if (errno != EEXIST) break;
  }
  kept.clear();
  return false;
}

void SyncFolderOf(const std::string& path) {
  std::string folder;
  std::string name;
  SplitPath(path, folder, name);
  const UniqueFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The file is already in place; a folder that cannot be flushed does not
  // turn the save into a failure.
  if (dirFd.Valid()) static_cast<void>(fsync(dirFd.Get()));
}

}  // namespace morvane::unix_files
