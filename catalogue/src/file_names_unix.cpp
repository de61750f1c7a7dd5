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
