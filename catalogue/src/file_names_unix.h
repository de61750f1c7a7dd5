// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a finished file goes on POSIX: the name of the file a path opened,
// the names beside a destination, and the moves that put a file there
// without replacing another.

#include <sys/stat.h>

#include <functional>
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

// Puts the file named `from` at `to` unless something is there: false with
// errno EEXIST then.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

// Finds a name beside `destination` for a new image that may not take its
// place, and has `place` put it there; false when none could be had.
bool KeepBeside(const std::string& destination, std::string& kept,
                const std::function<bool(const std::string&)>& place);

// Flushes the folder that holds `path`, so that a new name survives a crash.
void SyncFolderOf(const std::string& path);

}  // namespace morvane::unix_files
