// SPDX-License-Identifier: GPL-3.0-or-later
// The read dialog when the USB adapter is pulled out in the middle of the
// blocks: run in the driver rig's guest with COM1 bound to the adapter
// (MORVANE_COM1), while the host pulls it out (tests/drivers/gui_unplug.sh).
// The line is real, so the ticks come at the timer's own 50 ms pace.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "operations/read_software_dialog.h"
#include "testsupport/temp_dir.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

namespace {

using R = ReadSoftwareDialog;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned NEVER_MS = 3600 * 1000;  // the dialog's own timers stay quiet; the loop ticks

long long MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<milliseconds>(to - from).count();
}

class ReadDialogUnplug : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* com1 = std::getenv("MORVANE_COM1");
    ASSERT_TRUE(com1 != nullptr && *com1 != '\0') << "MORVANE_COM1 names the adapter";
    ASSERT_FALSE(dir.empty());
  }
  TempDir temp{"morvane-unplug"};
  std::string dir = temp.path;
  uitest::ScriptedPrompts prompts;
};

TEST_F(ReadDialogUnplug, EndsWithNoAnswerAndLeavesNoFile) {
  prompts.QueueFile(dir + "/rom.bin");
  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  Clock::time_point lastBlock{};
  Clock::time_point ended{};
  std::uint32_t blocksAtEnd = 0;

  const int result = uitest::RunModal(dialog, [&] {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    Clock::time_point next = Clock::now();
    lastBlock = next;
    std::uint32_t blocks = 0;
    for (;;) {
      const int id = dialog.IsTimerRunning(R::TIMER_IDENT)    ? R::TIMER_IDENT
                     : dialog.IsTimerRunning(R::TIMER_BLOCKS) ? R::TIMER_BLOCKS
                                                              : 0;
      if (id == 0) break;
      ASSERT_LT(Clock::now(), deadline) << "the read neither finished nor failed";
      dialog.OnTimer(id);
      if (dialog.ReceivedBlocks() != blocks) {
        blocks = dialog.ReceivedBlocks();
        lastBlock = Clock::now();
      }
      next += milliseconds(R::TICK_MS);
      std::this_thread::sleep_until(next);
    }
    ended = Clock::now();
    blocksAtEnd = dialog.ReceivedBlocks();
  }, 150000);

  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(prompts.MessageTexts(), std::vector<std::string>{"no answer！"});
  EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
  EXPECT_EQ(prompts.Messages()[0].owner, &dialog);
  EXPECT_GE(blocksAtEnd, 200u);
  EXPECT_LT(blocksAtEnd, dialog.BlockCount());
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no file and no temporary file";
  // The host measures from the unplug itself; this is the dialog's own view.
  std::printf("read dialog: %u of %u blocks, ended %lld ms after the last block\n", blocksAtEnd,
              dialog.BlockCount(), MsBetween(lastBlock, ended));
}

}  // namespace

}  // namespace morvane
