// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small file systems for the destination rows, mounted in a mount namespace
// of the calling process's own, so nothing reaches the rest of the machine and
// the mount ends with the process. Needs root.

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvane {

enum class FileSystem { Tmpfs, Btrfs, Xfs, Fat };

// Mounts a file system of `kind` and `size` ("1100k", "16M") on `where`; a
// loop image goes into `images`, which the caller removes. Returns "" when it
// is mounted, or why this machine cannot give it (the row then skips).
std::string MountScratch(FileSystem kind, const std::string& size, const std::filesystem::path& where,
                         const std::filesystem::path& images);

// Unmounts `where` and ends a FUSE server MountScratch started for it.
void UnmountScratch(const std::filesystem::path& where);

// The largest file system FillUp fills.
constexpr std::uint64_t MAX_SCRATCH = 512 * 1024 * 1024;

// Fills the file system of `folder` with the file "filler" until about
// `leaveFree` bytes are left. Returns false, writing nothing, unless `folder`
// is a mount point of a file system of at most MAX_SCRATCH bytes.
bool FillUp(const std::filesystem::path& folder, std::uint64_t leaveFree);

}  // namespace morvane
