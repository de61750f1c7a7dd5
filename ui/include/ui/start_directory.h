#pragma once
// The working directory the program starts in, and how the platform names a
// file in it: the settings file's path is built from these.

#include <optional>
#include <string>

struct DirectoryRule {
  char separator;       // put between the directory and a file name, never doubled
  bool trimWhiteSpace;  // white space at both ends of the directory's name is dropped
};

DirectoryRule PlatformDirectoryRule();

// The working directory as the platform's own call reads it, or nothing when
// its name cannot be read (removed, or too long for the platform's buffer).
std::optional<std::string> ReadWorkingDirectory();
