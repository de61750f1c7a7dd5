// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cerrno>
#include <thread>

#include "emulator_state.h"

namespace morvane {

namespace emu {


Clock::duration LineTime(std::size_t bytes) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(bytes) / BYTES_PER_SECOND));
}

}  // namespace emu

// Waits until `until` or a stop request or power off; false on those.
bool ReceiverEmulator::Impl::SleepUntil(Clock::time_point until) {
  while (!Interrupted()) {
    auto now = Clock::now();
    if (now >= until) return true;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
    pollfd p{wakeRead.Get(), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(ms, 100)));
  }
  return false;
}

bool ReceiverEmulator::Impl::Delay() {
  if (options.delayMs <= 0) return true;
  return SleepUntil(Clock::now() + std::chrono::milliseconds(options.delayMs));
}

// Writes everything, no faster than the line unless fast; false when the
// line is gone or a stop was requested.
bool ReceiverEmulator::Impl::Send(const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  // The line's clock starts when a transmission does, not at every chunk: a
  // wake-up that comes late is made up by the next chunks, as a UART's FIFO
  // would, so a late timer never makes the receiver slower than the line.
  if (!options.fast) txLineFree = std::max(txLineFree, Clock::now());
  while (done < size) {
    std::size_t chunk = size - done;
    if (options.trickle) {
      // A UART or USB adapter hands bytes over in small, irregular pieces.
      // Unpaced, the pause comes now and then and before each piece of the
      // transmission's tail, where a reader that judges too early goes wrong.
      trickleState = trickleState * 1103515245u + 12345u;
      chunk = std::min<std::size_t>(chunk, 1 + (trickleState >> 16) % 8);
      const bool tail = size - done <= emu::TRICKLE_TAIL;
      if (done > 0 && options.fast && (tail || (trickleState >> 20) % 16 == 0)) {
        std::this_thread::sleep_for(emu::TRICKLE_PAUSE);
      }
    }
    if (!options.fast) {
      chunk = std::min(chunk, emu::PACE_CHUNK);
      if (!SleepUntil(txLineFree)) return false;
      txLineFree += LineTime(chunk);
    }
    std::size_t chunkDone = 0;
    while (chunkDone < chunk) {
      if (Interrupted() || master.Get() < 0) return false;
      ssize_t n = ::write(master.Get(), data + done + chunkDone, chunk - chunkDone);
      if (n > 0) {
        chunkDone += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      pollfd p[2] = {{master.Get(), POLLOUT, 0}, {wakeRead.Get(), POLLIN, 0}};
      ::poll(p, 2, 100);
    }
    done += chunk;
  }
  return true;
}

}  // namespace morvane
