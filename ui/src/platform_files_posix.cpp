#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "start_up.h"
#include "ui/platform_files.h"

std::optional<std::string> ReadWorkingDirectory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  return directory.string();
}

char DirectorySeparator() { return '/'; }

std::FILE* OpenRegularFileForReading(const std::string& path) {
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 ||
#ifndef MORVANE_BREAK_CONFIG_FIFO  // broken on purpose when defined: scripts/fuzz-prove.sh
      !S_ISREG(st.st_mode) ||
#endif
      flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

bool FolderNamesKeepBlanks() { return true; }

void IgnoreWriteSignals() {
  // A write into a FIFO whose reader has gone, or past the file-size limit,
  // then fails with an error the program reports instead of killing it.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}
