// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_file.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "base/utf16.h"

namespace morvane {

InputFile::~InputFile() {
  if (fd_ >= 0) _close(fd_);
}

bool InputFile::Open(const std::string& path) {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  const std::optional<std::wstring> wide = WideExact(path);
  if (path.empty() || !wide) return false;
  if (_wsopen_s(&fd_, wide->c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO, 0) != 0) {
    fd_ = -1;
    return false;
  }
  struct _stat64 st {};
  if (_fstat64(fd_, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::Length() const {
  struct _stat64 st {};
  if (fd_ < 0 || _fstat64(fd_, &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool InputFile::ReadAll(std::span<std::uint8_t> into) {
  if (fd_ < 0 || _lseeki64(fd_, 0, SEEK_SET) != 0) return false;
  while (!into.empty()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(into.size(), INT_MAX));
    const int n = _read(fd_, into.data(), chunk);
    if (n <= 0) return false;
    into = into.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace morvane
