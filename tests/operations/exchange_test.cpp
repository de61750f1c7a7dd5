// SPDX-License-Identifier: GPL-3.0-or-later
// The window-free read and upgrade steps over a real pseudo-terminal against
// the emulator, driven as a program that polls as fast as data arrives would
// drive them: the caller decides how much silence each step counts.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/rom_image.h"
#include "emulator/receiver_emulator.h"
#include "link/receiver_line.h"
#include "operations/byte_link.h"
#include "operations/exchange_texts.h"
#include "operations/read_exchange.h"
#include "operations/upgrade_exchange.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()); }
  void TearDown() override {
    if (emulator) emulator->Stop();
    ::unsetenv("MORVANE_COM1");
  }

  void Start(EmulatorOptions options) {
    options.linkPath = dir + "/com1";
    options.fast = true;
    emulator = std::make_unique<ReceiverEmulator>(options);
    std::string error;
    ASSERT_TRUE(emulator->Start(error)) << error;
    ::setenv("MORVANE_COM1", emulator->LinkPath().c_str(), 1);
    ASSERT_TRUE(channel.Open(1, LINE_BAUD));
    channel.SetBinaryMode(1);
  }

  TempDir temp{"morvane-exchange"};
  std::string dir = temp.path;
  std::unique_ptr<ReceiverEmulator> emulator;
  ReceiverChannel channel;
  ChannelLink link{channel};
};

// Steps until one does something, waiting between steps for the line to
// bring more; silence is counted as 0 ms, so only the test's own bound (five
// seconds without a byte) ends a stall.
template <typename Exchange, typename Event>
Event NextEvent(Exchange& exchange, SerialPort& port, Event waiting) {
  for (int i = 0; i < 5000; ++i) {
    // Counted before the step: bytes that come while it runs end the wait at once.
    const std::uint32_t seen = port.BytesWaiting();
    const Event event = exchange.Step(0);
    if (event != waiting) return event;
    if (!port.WaitForBytes(seen + 1, 5000)) break;
  }
  return waiting;
}

TEST_F(ExchangeTest, ReadReportsEachStepAndCompletesWithTheFlash) {
  EmulatorOptions options;
  options.variant = 2;
  Start(options);
  channel.SendCommand(CMD_READ, FRAME_KIND_COMMAND, 0, 0);
  ReadExchange read(link);

  ASSERT_EQ(NextEvent(read, channel, ReadEvent::Waiting), ReadEvent::Identified);
  EXPECT_EQ(read.Variant(), 2);
  EXPECT_EQ(read.BlockCount(), 256u);
  for (std::uint32_t b = 1; b <= 256; ++b) {
    ASSERT_EQ(NextEvent(read, channel, ReadEvent::Waiting), ReadEvent::BlockTaken) << b;
    ASSERT_EQ(read.ReceivedBlocks(), b);
  }
  // The end is judged only once the line has stayed quiet.
  EXPECT_EQ(read.Step(ReadExchange::END_QUIET_MS - 1), ReadEvent::Waiting);
  ASSERT_EQ(read.Step(1), ReadEvent::Complete);
  EXPECT_TRUE(std::vector<std::uint8_t>(read.Image().begin(), read.Image().end()) == emulator->Flash());
  EXPECT_EQ(read.IdentWaitMs(), 0u);
  EXPECT_EQ(read.Step(50), ReadEvent::Ended);
  EXPECT_TRUE(emulator->WaitForEvent("read-complete blocks=256", std::chrono::seconds(5)));
}

TEST_F(ExchangeTest, SilenceIsWhatTheCallerCounts) {
  EmulatorOptions options;
  options.silent = true;
  Start(options);
  ReadExchange read(link);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(read.Step(0), ReadEvent::Waiting);
  EXPECT_EQ(read.Step(2999), ReadEvent::Waiting);
  EXPECT_EQ(read.Step(1), ReadEvent::Failed);
  EXPECT_EQ(read.FailureText(), MSG_NO_ANSWER_2);
  EXPECT_TRUE(emulator->WaitForEvent("frame CMD_STOP", std::chrono::seconds(5)));

  UpgradeExchange upgrade(link);
  EXPECT_EQ(upgrade.Step(UINT32_MAX), UpgradeEvent::Failed);
  EXPECT_EQ(upgrade.FailureText(), MSG_NO_ANSWER_1);
  EXPECT_EQ(upgrade.Step(0), UpgradeEvent::Ended);
}

TEST_F(ExchangeTest, UpgradeSendsEveryBlockThenStops) {
  EmulatorOptions options;
  options.variant = 4;
  Start(options);
  RomImage image;
  image.variant = 4;
  image.blockCount = 256;
  const std::string signature = "QD_Rom_CIAMD1";
  image.bytes.assign(signature.begin(), signature.end());
  for (std::size_t i = 0; i < 256 * ROM_BLOCK_SIZE; ++i) image.bytes.push_back(static_cast<std::uint8_t>(i * 5 + i / 4096));
  const std::vector<std::uint8_t> blocks(image.bytes.begin() + 13, image.bytes.end());
  UpgradeExchange upgrade(link);
  upgrade.SetImage(std::move(image));
  channel.SendCommand(CMD_UPGRADE, FRAME_KIND_COMMAND, 0, 0);

  for (std::uint32_t b = 1; b <= 256; ++b) {
    ASSERT_EQ(NextEvent(upgrade, channel, UpgradeEvent::Waiting), UpgradeEvent::BlockSent) << b;
    ASSERT_EQ(upgrade.ShownBlocks(), b - 1);
  }
  ASSERT_EQ(NextEvent(upgrade, channel, UpgradeEvent::Waiting), UpgradeEvent::Complete);
  EXPECT_EQ(upgrade.ShownBlocks(), 256u);
  EXPECT_TRUE(emulator->WaitForEvent("frame CMD_STOP", std::chrono::seconds(5)));
  EXPECT_TRUE(emulator->UpgradeReceived() == blocks);
}

}  // namespace

}  // namespace morvane
