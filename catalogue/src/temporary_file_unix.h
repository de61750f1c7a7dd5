// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file the bytes go to on POSIX until they are complete: an unnamed file
// where the file system has them, else a named temporary one, both in the
// destination's folder so that the finished file moves without a copy.

#include <string>

#include "base/unique_fd.h"

namespace morvane::unix_files {

// An unnamed file in `folder`, or an invalid owner with errno set.
UniqueFd CreateUnnamed(const std::string& folder);
// Whether CreateUnnamed failed because the file system (or kernel) has no
// unnamed files, so that a named one must do.
bool NoUnnamedFiles(int error);
// A fresh file beside `name` in `folder`, named in `tempPath`; an invalid
// owner with errno set (and `tempPath` empty) when none could be made.
UniqueFd CreateTemporary(const std::string& folder, const std::string& name, std::string& tempPath);
// Gives the unnamed file open on `fd` the name `name`; fails with EEXIST when
// the name is taken.
bool NameUnnamed(int fd, const std::string& name);

}  // namespace morvane::unix_files
