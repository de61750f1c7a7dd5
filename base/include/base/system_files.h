// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Environment values and files named in UTF-8. Windows takes both as UTF-16
// (its ANSI calls lose every character outside one code page): the Windows
// side is base/src/system_files_win32.cpp, the POSIX side is the C library.

#include <cstdio>
#include <optional>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

namespace morvane {

#ifdef _WIN32
// The variable's value in UTF-8; nothing when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);

// std::fopen for a UTF-8 path; errno tells why on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Why the file cannot be opened for reading, in the system's own words ("The
// process cannot access the file because it is being used by another
// process"); "" when it can.
std::string ReadingRefusal(const std::string& path);

// A file opened to be read ("rb") for a long while: shared, so that writers
// may go on appending to it and rename it aside meanwhile. nullptr, with
// the system's words in `reason`, when it cannot be opened.
std::FILE* OpenSharedForReading(const std::string& path, std::string& reason);
#else
inline std::optional<std::string> EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

inline std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

inline std::string ReadingRefusal(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return "";
}

inline std::FILE* OpenSharedForReading(const std::string& path, std::string& reason) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) reason = std::strerror(errno != 0 ? errno : ENOENT);
  return file;
}
#endif

}  // namespace morvane
