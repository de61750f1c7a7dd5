// The working directory on Windows: read with the ANSI call, so the path
// built from it opens with the C library's narrow fopen.

#include "win32_internal.h"

#include "ui/start_directory.h"

namespace {
constexpr DWORD DIRECTORY_BUFFER_CHARS = 1000;  // terminating zero included
}

DirectoryRule PlatformDirectoryRule() { return DirectoryRule{'\\', true}; }

std::optional<std::string> ReadWorkingDirectory() {
  char buffer[DIRECTORY_BUFFER_CHARS];
  const DWORD length = GetCurrentDirectoryA(DIRECTORY_BUFFER_CHARS, buffer);
  // 0 is a failure; a length not below the buffer's size is the size it would need.
  if (length == 0 || length >= DIRECTORY_BUFFER_CHARS) return std::nullopt;
  return std::string(buffer, length);
}
