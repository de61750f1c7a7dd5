// SPDX-License-Identifier: GPL-3.0-or-later
// Cancel a read, then read again at once: the block the receiver had already
// sent is still on the line when the port opens, and must not be taken for
// the reply to the new read.

#include <chrono>

#include "operations/read_software_dialog.h"
#include "read_fixture.h"
#include "read_ticks.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

using R = ReadSoftwareDialog;
using CancelThenReadTest = OperationsTest;

constexpr unsigned NEVER_MS = 3600 * 1000;

TEST_F(CancelThenReadTest, ReadAfterACancelledReadGetsTheWholeSoftware) {
  ReceiverEmulator& emu = StartEmulator(1);
  prompts.QueueFile(Path("cancelled.bin"));
  std::int32_t portIndex = 0;
  {
    R dialog(portIndex, NEVER_MS);
    uitest::RunModal(dialog, [&] {
      ASSERT_TRUE(TickUntil(dialog, Line(), 5));
      ASSERT_TRUE(uitest::Click(dialog, IDCANCEL));
    });
  }
  // The next block went out after the last acknowledgement and waits unread.
  ASSERT_TRUE(emu.WaitForEvent("block-sent 6", std::chrono::seconds(5)));

  const std::string dest = Path("rom.bin");
  prompts.QueueFile(dest);
  R dialog(portIndex);
  EXPECT_EQ(uitest::RunModal(dialog, {}, 120000), IDCANCEL);
  EXPECT_TRUE(prompts.Messages().empty()) << prompts.MessageTexts()[0];
  const Wire file = ReadFileBytes(dest);
  ASSERT_EQ(file.size(), 13 + 256 * 4096u);
  EXPECT_TRUE(Wire(file.begin() + 13, file.end()) == emu.Flash());
}

}  // namespace

}  // namespace morvane
