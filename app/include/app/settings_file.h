// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the settings file needs from the operating system, one implementation
// per platform (settings_file_unix.cpp, settings_file_win32.cpp).
//
//   std::FILE* file = OpenRegularFileForReading(path);   // nullptr: as if missing
//   FixConfigPath(directory, !FolderNamesKeepBlanks(), DirectorySeparator());

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace morvane {

// The working directory as the platform's own call reads it, or nothing when
// its name cannot be read (removed, or too long for the platform's buffer).
std::optional<std::string> ReadWorkingDirectory();

// What goes between a folder's name and a file's: '/' or '\\'.
char DirectorySeparator();

// Opens `path` for reading in binary mode when it is a regular file, and
// never waits to do so: a FIFO, device or folder gives nullptr, as a missing
// file does. The caller closes the file with fclose.
std::FILE* OpenRegularFileForReading(const std::string& path);

// Opens `path` for writing in binary mode, never waiting and never cutting
// anything: an existing regular file, or a new one. A symbolic link is
// followed only to a file of at most `largestLinked` bytes (or none), and a
// file with other names (hard links) is taken only up to that size, so a
// linked document is never written over. A FIFO, device or folder gives
// nullptr. The caller closes the file with fclose.
std::FILE* OpenRegularFileForWriting(const std::string& path, std::uint64_t largestLinked);
// Cuts the open file to `length` bytes through its descriptor.
bool CutOpenFile(std::FILE* file, std::uint64_t length);

// Whether a folder's name may begin or end in blanks here, so that the
// working directory's name must be kept as it is rather than trimmed.
bool FolderNamesKeepBlanks();

}  // namespace morvane
