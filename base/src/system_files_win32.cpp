// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/system_files.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/system_text.h"
#include "base/unique_handle.h"
#include "base/utf16.h"

namespace morvane {

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const std::wstring wide = Wide(name);
  // The size may change between the two calls if another thread sets it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD needed = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (needed == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
    if (length < needed) {
      value.resize(length);
      return Utf8(value);
    }
  }
  return std::nullopt;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::optional<std::wstring> widePath = WideExact(path);
  if (!widePath) {
    errno = EILSEQ;
    return nullptr;
  }
  return ::_wfopen(widePath->c_str(), Wide(mode).c_str());
}

std::string ReadingRefusal(const std::string& path) {
  const std::optional<std::wstring> widePath = WideExact(path);
  if (!widePath) return SystemErrorText(ERROR_NO_UNICODE_TRANSLATION);
  // The sharing the image's reader asks for: others may go on reading and writing it.
  const UniqueHandle file(::CreateFileW(widePath->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() ? std::string() : SystemErrorText(::GetLastError());
}

std::FILE* OpenSharedForReading(const std::string& path, std::string& reason) {
  const std::optional<std::wstring> widePath = WideExact(path);
  if (!widePath) {
    reason = SystemErrorText(ERROR_NO_UNICODE_TRANSLATION);
    return nullptr;
  }
  // What _wfopen cannot ask for: FILE_SHARE_DELETE, so that a writer can rename the file aside.
  UniqueHandle file(::CreateFileW(widePath->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    reason = SystemErrorText(::GetLastError());
    return nullptr;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  file.Release();  // the descriptor owns it now
  std::FILE* stream = ::_fdopen(fd, "rb");
  if (stream == nullptr) {
    reason = std::strerror(errno);
    ::_close(fd);
  }
  return stream;
}

}  // namespace morvane
