// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private temporary directory (mkdtemp), removed with its contents at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace morvane {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-app-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern in place; if it fails, path stays empty, which
    // callers check before use.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    std::error_code error;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  // Copying is deleted so that two objects never remove the same directory.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path;
};

inline void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file unchanged; a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morvane
