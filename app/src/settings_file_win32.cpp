// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's needs on Windows. The working directory and the file
// cross as UTF-16: a folder named "Инструменты" is outside every ANSI code page.

#include <io.h>
#include <windows.h>

#include "app/settings_file.h"
#include "base/system_files.h"
#include "base/utf16.h"

namespace morvane {

namespace {
constexpr DWORD DIRECTORY_BUFFER_CHARS = 1000;  // terminating zero included
}

std::optional<std::string> ReadWorkingDirectory() {
  wchar_t buffer[DIRECTORY_BUFFER_CHARS];
  const DWORD length = GetCurrentDirectoryW(DIRECTORY_BUFFER_CHARS, buffer);
  // 0 is a failure; a length not below the buffer's size is the size it would need.
  if (length == 0 || length >= DIRECTORY_BUFFER_CHARS) return std::nullopt;
  return Utf8(std::wstring_view(buffer, length));
}

char DirectorySeparator() { return '\\'; }

// Windows drops blanks at the end of a folder's name, so the name read back is
// trimmed as the platform would.
bool FolderNamesKeepBlanks() { return false; }

std::FILE* OpenRegularFileForReading(const std::string& path) {
  // A folder or a device (a name such as COM1 or CON) reads as missing.
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    return nullptr;
  }
  return OpenFile(path, "rb");
}

std::FILE* OpenRegularFileForWriting(const std::string& path, std::uint64_t largestLinked) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return OpenFile(path, "wb");
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return nullptr;
  std::FILE* file = OpenFile(path, "r+b");
  if (file == nullptr) return nullptr;
  // A link is followed only to a file no larger than a setting; a file with
  // other names (hard links) is taken likewise.
  const __int64 length = _filelengthi64(_fileno(file));
  BY_HANDLE_FILE_INFORMATION info{};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  const bool otherNames = GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks > 1;
  if (((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || otherNames) &&
      (length < 0 || static_cast<std::uint64_t>(length) > largestLinked)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool CutOpenFile(std::FILE* file, std::uint64_t length) {
  return std::fflush(file) == 0 && _chsize_s(_fileno(file), static_cast<__int64>(length)) == 0;
}

}  // namespace morvane
