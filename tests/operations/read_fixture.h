// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared ground for the connection-check and read tests: a private temporary
// directory, scripted prompts, the receiver emulator (unpaced) or a
// pseudo-terminal bound to a COM number, a watch on what the line holds, and
// frames written out literally.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "emulator/receiver_emulator.h"
#include "exchange_wire.h"
#include "line_watch.h"
#include "portless_fixture.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

inline Wire ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Wire(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OperationsTest : public PortlessTest {
 protected:
  void TearDown() override {
    if (emulator) emulator->Stop();
    emulator.reset();
    CloseWatch();
  }

  // Starts an unpaced emulator and points COM port at its link.
  ReceiverEmulator& StartEmulator(std::int64_t port, EmulatorOptions options = {}) {
    options.linkPath = Path("com" + std::to_string(port));
    options.fast = true;
    emulator = std::make_unique<ReceiverEmulator>(options);
    std::string error;
    EXPECT_TRUE(emulator->Start(error)) << error;
    Bind(port, emulator->LinkPath());
    // Opened before any port under test, which then takes the line exclusively.
    CloseWatch();
    watch = ::open(emulator->DevicePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(watch, 0);
    return *emulator;
  }

  // The emulator's line as the PC's port finds it, watched without reading.
  int Line() const { return watch; }

  // Every byte the emulator has received, once `event` has been seen.
  Wire ReceivedAfter(const std::string& event) {
    EXPECT_TRUE(emulator->WaitForEvent(event, std::chrono::seconds(5))) << event;
    return emulator->ReceivedBytes();
  }

  void CloseWatch() {
    if (watch >= 0) ::close(watch);
    watch = -1;
  }

  int watch = -1;
  std::unique_ptr<ReceiverEmulator> emulator;
};

}  // namespace morvane
