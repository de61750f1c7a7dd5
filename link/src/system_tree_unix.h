// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small readers of the kernel's text trees (/sys, /proc, /dev), shared by the
// port list and the holder lookup.

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace morvane::system_tree {

// The number after `prefix` in a name such as "ttyS12"; nothing for "ttyS" or "ttySx".
inline std::optional<std::uint64_t> NumberAfter(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size());
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

inline std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return "";
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// A process's program by its whole name: "comm" is cut to 15 bytes, so the
// name its command line starts with stands for it when it begins the same.
inline std::string ProgramName(const std::filesystem::path& process) {
  const std::string comm = FirstLine(process / "comm");
  std::ifstream in(process / "cmdline", std::ios::binary);
  // The program, or the script an interpreter runs ("python3 /usr/bin/NAME").
  std::string word;
  for (int i = 0; i < 2 && in && std::getline(in, word, '\0'); ++i) {
    const std::string name = word.substr(word.find_last_of('/') + 1);
    if (!comm.empty() && name.size() > comm.size() && name.compare(0, comm.size(), comm) == 0) return name;
  }
  return comm;
}

inline std::vector<std::string> EntryNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

}  // namespace morvane::system_tree
