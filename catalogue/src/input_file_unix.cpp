// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_fd.h"

namespace morvane {

// Holds the descriptor; a failed Open leaves it invalid, and Length and ReadAll check that before
// using it.
struct InputFile::State {
  UniqueFd fd;
};

InputFile::InputFile() : state_(std::make_unique<State>()) {}
InputFile::~InputFile() = default;

bool InputFile::Open(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from hanging the open; it is refused just below.
  state_->fd.Reset(open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!state_->fd.Valid()) return false;
  struct stat st {};
  // A directory, device or FIFO is closed again here, so only a regular file stays open.
  if (fstat(state_->fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    state_->fd.Reset();
    return false;
  }
  return true;
}

std::optional<std::uint64_t> InputFile::Length() const {
  struct stat st {};
  // A negative size from fstat counts as a failed call.
  if (!state_->fd.Valid() || fstat(state_->fd.Get(), &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool InputFile::ReadAll(std::span<std::uint8_t> into) {
  if (!state_->fd.Valid()) return false;
  off_t offset = 0;
  while (!into.empty()) {
    // pread reads at an explicit offset and leaves the descriptor's position alone, so each call
    // starts at byte 0.
    const ssize_t n = pread(state_->fd.Get(), into.data(), into.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // If the file ends before `into` is full, the read fails: a 100-byte file read into a 200-byte
    // span returns false.
    if (n == 0) return false;
    into = into.subspan(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

}  // namespace morvane
