// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole file written from and read into a string of bytes.

#include <fstream>
#include <iterator>
#include <string>

namespace morvane {

inline void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace morvane
