// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a finished file goes on POSIX: the name of the file a path opened,
// the names beside a destination, and flushing the folder that holds it.

#include <sys/stat.h>

#include <string>

namespace morvane::unix_files {

inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name under which the file `opened` (as fstat saw it) can be replaced:
// `path` itself, or the target of its final symbolic link.
bool NameOfOpenedFile(const std::string& path, const struct stat& opened, std::string& name);

// "." for a bare name, "/" for a name at the root.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

// Flushes the folder that holds `path`, so that a new name survives a crash.
void SyncFolderOf(const std::string& path);

}  // namespace morvane::unix_files
