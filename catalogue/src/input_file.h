// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the ROM image file, one implementation per platform
// (input_file_unix.cpp, input_file_win32.cpp). Paths are UTF-8.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace morvane {

// A regular file opened for reading.
class InputFile {
 public:
  InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // False when the path cannot be opened or is not a regular file.
  bool Open(const std::string& path);
  std::optional<std::uint64_t> Length() const;
  // Fills all of `into` from the start of the file; false on a short read or an error.
  bool ReadAll(std::span<std::uint8_t> into);

 private:
  // The open file, one kind per platform, defined in that platform's file.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace morvane
