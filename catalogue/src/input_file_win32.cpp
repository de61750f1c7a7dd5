// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_file.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "base/unique_handle.h"
#include "base/utf16.h"

namespace morvane {

struct InputFile::State {
  UniqueHandle file;
};

InputFile::InputFile() : state_(std::make_unique<State>()) {}
InputFile::~InputFile() = default;

bool InputFile::Open(const std::string& path) {
  state_->file.Reset();
  const std::optional<std::wstring> wide = WideExact(path);
  if (path.empty() || !wide) return false;
  // Others may go on reading and writing it, as with a plain open; a folder
  // cannot be opened this way at all.
  state_->file.Reset(CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!state_->file.Valid()) return false;
  // A device (a name such as COM1 or CON) is no file.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(state_->file.Get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(state_->file.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    state_->file.Reset();
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::Length() const {
  LARGE_INTEGER size{};
  if (!state_->file.Valid() || !GetFileSizeEx(state_->file.Get(), &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool InputFile::ReadAll(std::span<std::uint8_t> into) {
  LARGE_INTEGER start{};
  if (!state_->file.Valid() || !SetFilePointerEx(state_->file.Get(), start, nullptr, FILE_BEGIN)) return false;
  while (!into.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(into.size(), MAXDWORD));
    DWORD got = 0;
    if (!ReadFile(state_->file.Get(), into.data(), chunk, &got, nullptr) || got == 0) return false;
    into = into.subspan(got);
  }
  return true;
}

}  // namespace morvane
