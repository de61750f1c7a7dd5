// SPDX-License-Identifier: GPL-3.0-or-later
// The emulator as a unit on the service bench: deaf and mute while it saves a
// complete upgrade and reboots, then answering with the new software (or its
// old one when told to keep it); switched off and on while it runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "emulator/receiver_emulator.h"
#include "pc_side.h"

namespace morvane {

using namespace std::chrono_literals;

namespace {

constexpr std::size_t BLOCK = 4096;

std::unique_ptr<ReceiverEmulator> StartEmulator(EmulatorOptions options) {
  options.fast = true;
  auto emulator = std::make_unique<ReceiverEmulator>(std::move(options));
  std::string error;
  EXPECT_TRUE(emulator->Start(error)) << error;
  return emulator;
}

// A whole upgrade of a variant-0 receiver with `image`, ended by CMD_STOP.
void Upgrade(PcSide& pc, const std::vector<std::uint8_t>& image) {
  ASSERT_TRUE(pc.Write(T_UPGRADE));
  ASSERT_EQ(pc.ReadFrame(), T_VARIANT_0);
  for (std::size_t i = 0; i < image.size() / BLOCK; ++i) {
    ASSERT_TRUE(pc.Write(image.data() + i * BLOCK, BLOCK));
    ASSERT_EQ(pc.ReadFrame(), T_PLAIN_ACK) << "reply to block " << i;
  }
  ASSERT_TRUE(pc.Write(T_STOP));
}

std::vector<std::uint8_t> FirstBlockRead(PcSide& pc) {
  if (!pc.Write(T_READ) || pc.ReadFrame() != T_VARIANT_0) return {};
  std::vector<std::uint8_t> block = pc.Read(BLOCK);
  pc.Write(T_STOP);
  return block;
}

std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& flash) {
  return {flash.begin(), flash.begin() + BLOCK};
}

struct RebootCase {
  const char* name;
  bool keepOld;
};

class RebootAfterUpgrade : public ::testing::TestWithParam<RebootCase> {};

TEST_P(RebootAfterUpgrade, IsDeafAndMuteForTheRebootTimeThenAnswersWithWhatItHolds) {
  EmulatorOptions options;
  options.variant = 0;
  options.rebootMs = 400;
  options.keepOld = GetParam().keepOld;
  auto emu = StartEmulator(options);
  PcSide pc(emu->LinkPath());
  const std::vector<std::uint8_t> old = EmulatorFlashPattern(0);
  const std::vector<std::uint8_t> image = EmulatorFlashPattern(2);  // any other 256 blocks
  Upgrade(pc, image);
  ASSERT_TRUE(emu->WaitForEvent("rebooting ms=400", 5s));

  // While it saves and reboots, a connection check is lost without a word.
  ASSERT_TRUE(pc.Write(T_CONNECT));
  EXPECT_TRUE(emu->WaitForEvent("ignored 12 rebooting", 2s));
  EXPECT_TRUE(pc.Read(1, 100ms).empty());

  const std::vector<std::uint8_t>& holds = GetParam().keepOld ? old : image;
  ASSERT_TRUE(emu->WaitForEvent("rebooted fnv1a=" + EmulatorChecksum(holds), 5s));
  EXPECT_EQ(emu->WaitForEvent("kept-old", 0ms), GetParam().keepOld);
  EXPECT_EQ(pc.AnswerToConnect(), T_PLAIN_ACK);
  EXPECT_EQ(FirstBlockRead(pc), Head(holds));
  EXPECT_EQ(emu->Flash(), holds);
  // What the upgrade sent is what it took in, either way.
  EXPECT_EQ(emu->UpgradeReceived(), image);
}

INSTANTIATE_TEST_SUITE_P(Emulator, RebootAfterUpgrade,
                         ::testing::Values(RebootCase{"NewSoftware", false}, RebootCase{"KeepsOldSoftware", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(EmulatorPower, OffEndsAReadWhereItIsAndKillsTheLineUntilItIsOnAgain) {
  EmulatorOptions options;
  options.variant = 0;
  auto emu = StartEmulator(options);
  PcSide pc(emu->LinkPath());
  const std::vector<std::uint8_t> flash = EmulatorFlashPattern(0);
  ASSERT_TRUE(pc.Write(T_READ));
  ASSERT_EQ(pc.ReadFrame(), T_VARIANT_0);
  ASSERT_EQ(pc.Read(BLOCK), Head(flash));

  emu->PowerOff();
  ASSERT_TRUE(emu->WaitForEvent("power off", 2s));
  EXPECT_FALSE(emu->PoweredOn());
  // The acknowledgement that would have asked for block 2 meets a dead line.
  ASSERT_TRUE(pc.Write(T_VARIANT_0));
  EXPECT_TRUE(emu->WaitForEvent("ignored 12 off", 2s));
  ASSERT_TRUE(pc.Write(T_CONNECT));
  EXPECT_TRUE(pc.Read(1, 200ms).empty());
  EXPECT_FALSE(emu->WaitForEvent("block-sent 2", 0ms));

  emu->PowerOn();
  ASSERT_TRUE(emu->WaitForEvent("power on", 2s));
  EXPECT_EQ(pc.AnswerToConnect(), T_PLAIN_ACK);
  // A fresh start: a read begins at the first block again.
  EXPECT_EQ(FirstBlockRead(pc), Head(flash));
}

TEST(EmulatorPower, StartsOffWhenToldAndAnswersOnceSwitchedOn) {
  EmulatorOptions options;
  options.startOff = true;
  auto emu = StartEmulator(options);
  EXPECT_FALSE(emu->PoweredOn());
  PcSide pc(emu->LinkPath());
  ASSERT_TRUE(pc.Write(T_CONNECT));
  EXPECT_TRUE(emu->WaitForEvent("ignored 12 off", 2s));
  EXPECT_TRUE(pc.Read(1, 200ms).empty());
  emu->PowerOn();
  ASSERT_TRUE(emu->WaitForEvent("power on", 2s));
  EXPECT_EQ(pc.AnswerToConnect(), T_PLAIN_ACK);
}

TEST(EmulatorPower, OffDuringTheRebootCutsItShortAndOnAnswersAtOnce) {
  EmulatorOptions options;
  options.variant = 0;
  options.rebootMs = 60000;
  auto emu = StartEmulator(options);
  PcSide pc(emu->LinkPath());
  const std::vector<std::uint8_t> image = EmulatorFlashPattern(2);
  Upgrade(pc, image);
  ASSERT_TRUE(emu->WaitForEvent("rebooting ms=60000", 5s));
  emu->PowerOff();
  ASSERT_TRUE(emu->WaitForEvent("power off", 2s));
  emu->PowerOn();
  ASSERT_TRUE(emu->WaitForEvent("power on", 2s));
  EXPECT_EQ(pc.AnswerToConnect(), T_PLAIN_ACK);
  EXPECT_EQ(FirstBlockRead(pc), Head(image));
}

}  // namespace

}  // namespace morvane
