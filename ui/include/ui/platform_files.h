#pragma once
// What the settings file needs from the operating system, one implementation
// per platform (platform_files_posix.cpp, win32/platform_files.cpp).
//
//   std::FILE* file = OpenRegularFileForReading(path);   // nullptr: as if missing
//   FixConfigPath(directory, !FolderNamesKeepBlanks(), DirectorySeparator());

#include <cstdio>
#include <optional>
#include <string>

// The working directory as the platform's own call reads it, or nothing when
// its name cannot be read (removed, or too long for the platform's buffer).
std::optional<std::string> ReadWorkingDirectory();

// What goes between a folder's name and a file's: '/' or '\\'.
char DirectorySeparator();

// Opens `path` for reading in binary mode when it is a regular file, and
// never waits to do so: a FIFO, device or folder gives nullptr, as a missing
// file does. The caller closes the file with fclose.
std::FILE* OpenRegularFileForReading(const std::string& path);

// Whether a folder's name may begin or end in blanks here, so that the
// working directory's name must be kept as it is rather than trimmed.
bool FolderNamesKeepBlanks();
