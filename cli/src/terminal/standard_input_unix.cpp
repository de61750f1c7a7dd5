// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input and output as the image's stream ("read -", "upgrade -"), beside terminal_*.cpp.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/stop_request.h"
#include "cli/terminal.h"

namespace morvane {

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// Reads until end of input, a stop request, an error, or until more than `limit` bytes are held.
// Reading stops one byte past `limit`, so a caller can tell an oversized input by `bytes.size() >
// limit`.
InputRead ReadStandardInput(std::vector<std::uint8_t>& bytes, std::size_t limit, std::string& reason) {
  std::uint8_t buffer[65536];
  while (bytes.size() <= limit) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // The wait is bounded by STOP_CHECK_MS, so a stop request is seen even while the input stays
    // silent.
    const int ready = ::poll(&p, 1, static_cast<int>(STOP_CHECK_MS));
    if (StopRequested()) return InputRead::Stopped;
    if (ready < 0 && errno != EINTR) {
      reason = std::strerror(errno);
      return InputRead::Failed;
    }
    // A timeout, or a wait broken by a signal, goes back to the stop check.
    if (ready <= 0) continue;
    if ((p.revents & POLLNVAL) != 0) {
      // A closed descriptor 0 (`<&-`).
      reason = std::strerror(EBADF);
      return InputRead::Failed;
    }
    // At most one byte past `limit` is requested: with a limit of 100 and nothing read yet, 101
    // bytes are asked for.
    const std::size_t room = std::min(sizeof buffer, limit + 1 - bytes.size());
    const ssize_t n = ::read(STDIN_FILENO, buffer, room);
    // A read of zero bytes is the end of the input.
    if (n == 0) return InputRead::Complete;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      reason = std::strerror(errno);
      return InputRead::Failed;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return InputRead::Complete;
}

}  // namespace morvane
