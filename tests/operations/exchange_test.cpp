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
#include <thread>
#include <vector>

#include "catalogue/rom_image.h"
#include "emulator/receiver_emulator.h"
#include "operations/byte_link.h"
#include "operations/exchange_texts.h"
#include "operations/memory_link.h"
#include "operations/read_exchange.h"
#include "operations/upgrade_exchange.h"

namespace morvane {

namespace {

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvane-exchange-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    if (emulator) emulator->Stop();
    ::unsetenv("MORVANE_COM1");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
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

  std::string dir;
  std::unique_ptr<ReceiverEmulator> emulator;
  ReceiverChannel channel;
  ChannelLink link{channel};
};

// Steps until one does something; silence is counted as 0 ms, so only the
// test's own bound ends a stall.
template <typename Exchange, typename Event>
Event NextEvent(Exchange& exchange, Event waiting) {
  for (int i = 0; i < 5000; ++i) {
    const Event event = exchange.Step(0);
    if (event != waiting) return event;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return waiting;
}

TEST_F(ExchangeTest, ReadReportsEachStepAndCompletesWithTheFlash) {
  EmulatorOptions options;
  options.variant = 2;
  Start(options);
  channel.SendCommand(CMD_READ, FRAME_KIND_COMMAND, 0, 0);
  ReadExchange read(link);

  ASSERT_EQ(NextEvent(read, ReadEvent::Waiting), ReadEvent::Identified);
  EXPECT_EQ(read.Variant(), 2);
  EXPECT_EQ(read.BlockCount(), 256u);
  for (std::uint32_t b = 1; b <= 256; ++b) {
    ASSERT_EQ(NextEvent(read, ReadEvent::Waiting), ReadEvent::BlockTaken) << b;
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
    ASSERT_EQ(NextEvent(upgrade, UpgradeEvent::Waiting), UpgradeEvent::BlockSent) << b;
    ASSERT_EQ(upgrade.ShownBlocks(), b - 1);
  }
  ASSERT_EQ(NextEvent(upgrade, UpgradeEvent::Waiting), UpgradeEvent::Complete);
  EXPECT_EQ(upgrade.ShownBlocks(), 256u);
  EXPECT_TRUE(emulator->WaitForEvent("frame CMD_STOP", std::chrono::seconds(5)));
  EXPECT_TRUE(emulator->UpgradeReceived() == blocks);
}

// The receiver's answer as a UART hands it over: pieces of 1 to 8 bytes, the
// PC stepping after each one as a program woken by every arrival would. A
// stray byte shifts the blocks behind it; the end is judged only on a line
// that has stayed quiet, so no shifted image is ever complete.
TEST(TrickledReadTest, AStrayByteAnywhereIsAReceiveDataError) {
  const struct {
    const char* name;
    int strayAfterBlock;  // -1: none
  } rows[] = {{"none", -1}, {"first", 0}, {"middle", 127}, {"last", 255}};
  std::vector<std::uint8_t> flash(256 * ROM_BLOCK_SIZE);
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>(i * 3 + i / ROM_BLOCK_SIZE);
  for (const auto& row : rows) {
    const FrameBytes reply = VariantFrame(0).Bytes();
    std::vector<std::uint8_t> answer(reply.begin(), reply.end());
    for (std::size_t b = 0; b < 256; ++b) {
      answer.insert(answer.end(), flash.begin() + static_cast<std::ptrdiff_t>(b * ROM_BLOCK_SIZE),
                    flash.begin() + static_cast<std::ptrdiff_t>((b + 1) * ROM_BLOCK_SIZE));
      if (static_cast<int>(b) == row.strayAfterBlock) answer.push_back(0xA5);
    }
    MemoryLink link;
    ReadExchange read(link);
    ReadEvent last = ReadEvent::Waiting;
    std::uint32_t state = 7;
    for (std::size_t at = 0; at < answer.size() && read.Phase() != ReadPhase::Ended;) {
      state = state * 1103515245u + 12345u;
      // The answer's final byte comes on its own, the piece after the others.
      const std::size_t rest = answer.size() - at;
      const std::size_t piece = rest == 1 ? 1 : std::min<std::size_t>(rest - 1, 1 + (state >> 16) % 8);
      link.Feed(std::span(answer).subspan(at, piece));
      at += piece;
      last = read.Step(0);
    }
    if (read.Phase() != ReadPhase::Ended) last = read.Step(ReadExchange::END_QUIET_MS);
    SCOPED_TRACE(row.name);
    ASSERT_EQ(read.Phase(), ReadPhase::Ended);
    ASSERT_FALSE(link.Commands().empty());
    EXPECT_EQ(link.Commands().back(), MakeFrame(CMD_READ_DONE, 0, 0, 0).Bytes());
    if (row.strayAfterBlock < 0) {
      EXPECT_EQ(last, ReadEvent::Complete);
      EXPECT_TRUE(std::equal(flash.begin(), flash.end(), read.Image().begin(), read.Image().end()));
    } else {
      EXPECT_EQ(last, ReadEvent::Failed);
      EXPECT_EQ(read.FailureText(), MSG_RECEIVE_DATA_ERROR);
    }
  }
}

}  // namespace

}  // namespace morvane
