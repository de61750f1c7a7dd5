#pragma once
// What the settings file needs from the operating system, one implementation
// per platform (platform_files_posix.cpp here).
//
//   std::FILE* file = OpenRegularFileForReading(path);   // nullptr: as if missing
//   FixConfigPath(directory, !FolderNamesKeepBlanks());

#include <cstdio>
#include <string>

// Opens `path` for reading in binary mode when it is a regular file, and
// never waits to do so: a FIFO, device or folder gives nullptr, as a missing
// file does. The caller closes the file with fclose.
std::FILE* OpenRegularFileForReading(const std::string& path);

// Whether a folder's name may begin or end in blanks here, so that the
// working directory's name must be kept as it is rather than trimmed.
bool FolderNamesKeepBlanks();
