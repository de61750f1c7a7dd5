// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a Windows serial test needs around the receivers that with-receivers.sh
// puts on COM1 to COM4 of the Wine prefix.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_handle.h"
#include "link/serial_port.h"

namespace morvane {

namespace comtest {

inline constexpr std::int64_t TWO_MIB_PORT = 1;  // variant 1, 512 blocks from ports/receiver1.rom
inline constexpr int TWO_MIB_VARIANT = 1;
inline constexpr std::int64_t SECOND_PORT = 2;   // variant 2
inline constexpr int SECOND_VARIANT = 2;
inline constexpr std::int64_t PACED_PORT = 2;    // the same receiver sends at the line's pace
inline constexpr std::int64_t SILENT_PORT = 3;
inline constexpr std::int64_t STRAY_BYTE_PORT = 4;
inline constexpr std::int64_t STOPPED_PORT = 5;  // its line's output stays stopped: writes never end
inline constexpr std::int64_t ABSENT_PORT = 9;
inline constexpr std::uint32_t BAUD = 115200;

// The Windows path of the folder with the ROM file and the event logs.
inline std::string PortsFolder() {
  const char* folder = std::getenv("MORVANE_TEST_PORTS");
  return folder != nullptr ? folder : "";
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Event lines the receiver on COM n has printed so far.
inline std::string ReceiverEvents(std::int64_t port) {
  const auto bytes = ReadFileBytes(PortsFolder() + "\\receiver" + std::to_string(port) + ".events");
  return {bytes.begin(), bytes.end()};
}

// Waits until the receiver on COM n has printed a line containing `text`.
inline bool WaitForReceiverEvent(std::int64_t port, const std::string& text,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ReceiverEvents(port).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Waits until at least `count` bytes are waiting; returns what is waiting then.
inline std::uint32_t WaitForBytes(SerialPort& port, std::uint32_t count,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::uint32_t waiting = port.BytesWaiting();
  while (waiting < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waiting = port.BytesWaiting();
  }
  return waiting;
}

// Another opener of COM n, the way any other program opens a port.
class OtherOpener {
 public:
  explicit OtherOpener(std::int64_t port)
      : handle_(::CreateFileA(("COM" + std::to_string(port)).c_str(), GENERIC_READ | GENERIC_WRITE,
                              0, nullptr, OPEN_EXISTING, 0, nullptr)) {}

  bool Opened() const { return handle_.Valid(); }
  HANDLE Handle() const { return handle_.Get(); }

 private:
  UniqueHandle handle_;
};

}  // namespace comtest

}  // namespace morvane
