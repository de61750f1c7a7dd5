// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private temporary folder, removed with its contents at the end.
// Portable: the same fixture serves the Linux tests and the Win32 ones under
// Wine.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace morvane {

class TempDir {
 public:
  // A new folder "<prefix>-<random>" in the system's temporary folder; path
  // stays empty when none could be made.
  explicit TempDir(const std::string& prefix = "morvane-test") {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::mt19937_64 random(std::random_device{}() ^
                           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random() % 1000000000u));
      // create_directory is false for a folder that was already there: never share one.
      if (std::filesystem::create_directory(candidate, error)) {
        path = candidate.string();
        return;
      }
    }
  }
  ~TempDir() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path Path(const std::string& name) const { return std::filesystem::path(path) / name; }

  std::string path;
};

}  // namespace morvane
