// The working directory on POSIX systems.

#include "ui/start_directory.h"

#include <filesystem>
#include <system_error>

DirectoryRule PlatformDirectoryRule() { return DirectoryRule{'/', true}; }

std::optional<std::string> ReadWorkingDirectory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::current_path(error);
  // The error_code overload does not throw; a failure to read the directory gives no value
  // instead.
  if (error) return std::nullopt;
  return directory.string();
}
