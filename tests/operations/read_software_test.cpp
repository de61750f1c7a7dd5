// SPDX-License-Identifier: GPL-3.0-or-later
// The read of the receiver software against the emulator, and against a bare
// pseudo-terminal where the test must place the bytes itself.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "operations/read_software_dialog.h"
#include "pty_pair.h"
#include "read_fixture.h"
#include "read_ticks.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

using ReadTest = OperationsTest;
using R = ReadSoftwareDialog;

// An hour between real timer events, so within a 60-second modal run only the test's own OnTimer
// calls move the read forward.
constexpr unsigned NEVER_MS = 3600 * 1000;  // real timers stay quiet; the test ticks
// Bytes in one block of the flash image. A complete file holds 13 signature bytes and then n
// blocks. For example, an even variant gives 13 + 256 * 4096 = 1048589 bytes.
constexpr std::size_t BLOCK = 4096;

// Indexed by variant. Each string is exactly 13 characters, and RomFile copies those 13 without
// the terminating null.
const char* const SIGNATURES[16] = {
    "QD_RomFtaAMD1", "QD_RomFtaAMD2", "QD_RomFtaSST1", "QD_RomFtaSST2", "QD_Rom_CIAMD1", "QD_Rom_CIAMD2",
    "QD_Rom_CISST1", "QD_Rom_CISST2", "QD_RomHCIAMD1", "QD_RomHCIAMD2", "QD_RomHCISST1", "QD_RomHCISST2",
    "QD_Rom_T_AMD1", "QD_Rom_T_AMD2", "QD_Rom_T_SST1", "QD_Rom_T_SST2"};

// Builds the file a correct read must leave: the variant's signature followed by the emulator's
// flash bytes, unchanged.
Wire RomFile(int variant, const Wire& flash) {
  Wire file(13 + flash.size());
  std::copy_n(SIGNATURES[variant], 13, file.begin());
  std::copy(flash.begin(), flash.end(), file.begin() + 13);
  return file;
}

// Expected text of the blocks label. For example, Blocks(3, 256) gives "3/256 blocks".
std::string Blocks(std::uint32_t done, std::uint32_t total) {
  return std::to_string(done) + "/" + std::to_string(total) + " blocks";
}

class CompleteReadTest : public ReadTest, public ::testing::WithParamInterface<int> {};

TEST_P(CompleteReadTest, FileEqualsFlashAndEveryBlockIsAcknowledgedOnce) {
  const int variant = GetParam();
  // Even variants carry 256 blocks and odd ones 512, so the two instances (0 and 3) cover both
  // sizes.
  const std::uint32_t n = variant % 2 == 0 ? 256 : 512;
  EmulatorOptions options;
  options.variant = variant;
  ReceiverEmulator& emu = StartEmulator(1, options);
  const std::string dest = Path("rom.bin");
  prompts.QueueFile(dest);

  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  const int result = uitest::RunModal(dialog, [&] {
    // Before the first tick the label shows no total yet: "0/0", not "0/n".
    EXPECT_EQ(uitest::Text(dialog, R::IDC_BLOCKS_TEXT), "0/0 blocks");
    EXPECT_EQ(uitest::ProgressPos(dialog, R::IDC_PROGRESS), 0);
    const struct {
      std::uint32_t blocks;
      int pos;
    } checkpoints[] = {{1, 0}, {3, n == 256 ? 1 : 0}, {128, n == 256 ? 50 : 25}, {n - 1, 99}, {n, 100}};
    for (const auto& c : checkpoints) {
      // At the last checkpoint TickUntil also runs the quiet ticks that end the read, which is why
      // the dialog is no longer modal and has no timers afterwards.
      ASSERT_TRUE(TickUntil(dialog, Line(), c.blocks)) << c.blocks;
      EXPECT_EQ(uitest::ProgressPos(dialog, R::IDC_PROGRESS), c.pos) << c.blocks;
      EXPECT_EQ(uitest::Text(dialog, R::IDC_BLOCKS_TEXT), Blocks(c.blocks, n));
    }
    EXPECT_FALSE(dialog.IsRunningModal());
    EXPECT_TRUE(dialog.RunningTimers().empty());
  }, 60000);

  // A finished read closes with IDCANCEL, so the file and the bytes on the wire are what show the
  // read succeeded.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(prompts.Messages().empty());
  // The PC sends the read command, one W_VARIANT frame per block and the done frame, and nothing
  // else. Repeat with n means no block was acknowledged twice or skipped.
  EXPECT_EQ(ReceivedAfter("read-complete blocks=" + std::to_string(n)),
            Concat({W_READ, Repeat(W_VARIANT(variant), n), W_READ_DONE}));
  const Wire file = ReadFileBytes(dest);
  EXPECT_EQ(file.size(), 13 + std::size_t{n} * BLOCK);
  // Comparing the whole byte vectors catches a block written out of order or twice, not only a
  // wrong length.
  EXPECT_TRUE(file == RomFile(variant, emu.Flash()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CompleteReadTest, ::testing::Values(0, 3));

// The block timer is stopped before the file is written, so a write-error
// message left open can never have the failure sequence run over it. The
// folder goes away during the read, after the file was opened.
TEST_F(ReadTest, WriteErrorAfterTheLastBlockIsShownWithNoTimerRunning) {
  StartEmulator(1);
  const std::filesystem::path folder = Path("going");
  std::filesystem::create_directory(folder);
  prompts.QueueFile((folder / "rom.bin").string());
  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  uitest::RunModal(dialog, [&] {
    ASSERT_TRUE(TickUntil(dialog, Line(), 255));
    // The throwing overload of remove is used, so the test stops here if the folder cannot be
    // removed. The 256th block then arrives with no folder to write into.
    std::filesystem::remove(folder);
    ASSERT_TRUE(TickUntil(dialog, Line(), 256));
  }, 60000);

  // Exactly one message, so no timeout or failure message follows the write error.
  ASSERT_EQ(prompts.MessageTexts(), std::vector<std::string>{"write file error!"});
  EXPECT_EQ(prompts.Messages()[0].owner, &dialog);
  EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
  // ownerTimers holds the dialog's running timers as they were when the message appeared. Empty
  // means the block timer had already stopped.
  EXPECT_TRUE(prompts.Messages()[0].ownerTimers.empty());
  // Even though the write failed, every block was acknowledged and the done frame was sent.
  EXPECT_EQ(ReceivedAfter("read-complete blocks=256"), Concat({W_READ, Repeat(W_VARIANT(0), 256), W_READ_DONE}));
}

TEST_F(ReadTest, RealTimersReadTheWholeSoftware) {
  EmulatorOptions options;
  options.variant = 14;
  // The dialog takes a zero-based index while the emulator is bound to port number 2, so portIndex
  // 1 below reaches it.
  ReceiverEmulator& emu = StartEmulator(2, options);
  const std::string dest = Path("real.bin");
  prompts.QueueFile(dest);

  std::int32_t portIndex = 1;
  // No NEVER_MS here: the dialog's own timers drive the read, so this run checks the real tick
  // timing from start to end.
  R dialog(portIndex);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(uitest::RunModal(dialog, {}, 120000), IDCANCEL);
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The elapsed time is only recorded as a test property; no limit is asserted on it.
  RecordProperty("seconds", std::to_string(seconds));

  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_EQ(ReceivedAfter("read-complete blocks=256"), Concat({W_READ, Repeat(W_VARIANT(14), 256), W_READ_DONE}));
  EXPECT_TRUE(ReadFileBytes(dest) == RomFile(14, emu.Flash()));
}

// One row per way the receiver's first reply can fail: what the emulator does, how many bytes the
// PC's port finds, how long the test ticks, and the message expected.
struct ReplyFailure {
  const char* name;
  bool silent;
  ReplyFault fault;
  const char* arrived;  // emulator event once the reply (or nothing) is on the line
  std::size_t queued;   // bytes the PC's port then finds waiting
  int idleTicks;        // ticks that only wait before the failing one
  const char* message;
};

// Lets gtest print a row by its name rather than as raw bytes.
void PrintTo(const ReplyFailure& row, std::ostream* os) { *os << row.name; }

class ReplyFailureTest : public ReadTest, public ::testing::WithParamInterface<ReplyFailure> {};

TEST_P(ReplyFailureTest, SendsStopEndsThenShowsTheMessage) {
  const ReplyFailure& c = GetParam();
  EmulatorOptions options;
  options.silent = c.silent;
  options.replyFault = c.fault;
  StartEmulator(1, options);
  // A link to a file yet to be made: the file is claimed when the dialog opens
  // it, and must be gone as soon as the read fails, not when the dialog goes.
  const std::string dest = Path("rom.bin");
  // The link's target does not exist yet. The last two checks require that neither the target nor
  // the link is left after the failure.
  std::filesystem::create_symlink("target.bin", dest);
  prompts.QueueFile(dest);
  bool stopBeforeMessage = false;
  // Runs as the message is shown. Waiting there for the stop frame proves that CMD_STOP was on the
  // wire before the message appeared, not after it closed.
  prompts.OnMessage([&](const uitest::MessageRecord&) {
    stopBeforeMessage = emulator->WaitForEvent("frame CMD_STOP", std::chrono::seconds(2));
  });

  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  EXPECT_EQ(uitest::RunModal(dialog, [&] {
              ASSERT_TRUE(emulator->WaitForEvent(c.arrived, std::chrono::seconds(2)));
              ASSERT_TRUE(WaitQueued(Line(), c.queued));
              // Each idle tick only adds to the wait. The checks that follow confirm that no
              // message was shown and the ident timer still runs.
              for (int i = 0; i < c.idleTicks; ++i) dialog.OnTimer(R::TIMER_IDENT);
              EXPECT_TRUE(prompts.Messages().empty());
              EXPECT_TRUE(dialog.IsTimerRunning(R::TIMER_IDENT));
              // 50 ms per idle tick: 59 ticks give 2950 ms, and the next tick is the one that
              // fails. With 0 idle ticks the first tick fails at once.
              EXPECT_EQ(dialog.IdentWaitMs(), 50u * static_cast<unsigned>(c.idleTicks));
              dialog.OnTimer(R::TIMER_IDENT);
            }),
            IDCANCEL);

  ASSERT_EQ(prompts.Messages().size(), 1u);
  const uitest::MessageRecord& m = prompts.Messages()[0];
  EXPECT_EQ(m.text, c.message);
  EXPECT_EQ(m.caption, "Morvane 1.0");
  EXPECT_EQ(m.owner, &dialog);
  EXPECT_TRUE(m.ownerTimers.empty());
  // The dialog is already hidden when its failure message appears.
  EXPECT_FALSE(m.ownerVisible);
  EXPECT_TRUE(stopBeforeMessage);
  EXPECT_EQ(ReceivedAfter("frame CMD_STOP"), Concat({W_READ, W_STOP}));
  EXPECT_FALSE(std::filesystem::exists(Path("target.bin")));
  EXPECT_FALSE(std::filesystem::exists(dest));
}

// Silence and ElevenBytes wait out the same 59 ticks and show the same text, since 11 queued bytes
// are one short of the 12-byte reply. A complete but unaccepted 12-byte reply fails on the first
// tick with a different message.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReplyFailureTest,
    ::testing::Values(ReplyFailure{"Silence", true, ReplyFault::None, "frame CMD_READ", 0, 59, "no answer2！"},
                      ReplyFailure{"ElevenBytes", false, ReplyFault::Short, "reply-short", 11, 59, "no answer2！"},
                      ReplyFailure{"UnknownReply", false, ReplyFault::NotAccepted, "reply UNKNOWN", 12, 0,
                                   "no answer1！"}),
    [](const ::testing::TestParamInfo<ReplyFailure>& row) { return std::string(row.param.name); });

TEST_F(ReadTest, ReceiverStoppingAfterHundredBlocksLeavesTheExistingFileAlone) {
  EmulatorOptions options;
  options.variant = 0;
  options.stopAfterBlocks = 100;
  StartEmulator(1, options);
  const std::string dest = Path("rom.bin");
  { std::ofstream(dest, std::ios::binary) << "an earlier backup"; }
  prompts.QueueFile(dest);
  bool stopBeforeMessage = false;
  prompts.OnMessage([&](const uitest::MessageRecord&) {
    stopBeforeMessage = emulator->WaitForEvent("frame CMD_STOP", std::chrono::seconds(2));
  });

  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  uitest::RunModal(dialog, [&] {
    ASSERT_TRUE(TickUntil(dialog, Line(), 100));
    // 59 empty block ticks reach 2950 ms of waiting; the 60th tick ends the read.
    for (int i = 0; i < 59; ++i) dialog.OnTimer(R::TIMER_BLOCKS);
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_EQ(dialog.BlockWaitMs(), 2950u);
    dialog.OnTimer(R::TIMER_BLOCKS);
    // The counters stay where the receiver stopped: 100 * 100 / 256 = 39.06, shown as 39.
    EXPECT_EQ(uitest::Text(dialog, R::IDC_BLOCKS_TEXT), "100/256 blocks");
    EXPECT_EQ(uitest::ProgressPos(dialog, R::IDC_PROGRESS), 39);
  }, 60000);

  EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"no answer！"});
  EXPECT_TRUE(prompts.Messages()[0].ownerTimers.empty());
  EXPECT_FALSE(prompts.Messages()[0].ownerVisible);
  EXPECT_TRUE(stopBeforeMessage);
  // 100 acknowledgements and then the stop frame, with no done frame.
  EXPECT_EQ(ReceivedAfter("read-stopped blocks=100"), Concat({W_READ, Repeat(W_VARIANT(0), 100), W_STOP}));
  const std::string earlier = "an earlier backup";
  EXPECT_EQ(ReadFileBytes(dest), Wire(earlier.begin(), earlier.end()));
}

TEST_F(ReadTest, CancelOrEscDuringTheTransferSendsNothingAndWritesNoFile) {
  // Both ways run in one test. Each pass gets a fresh emulator and cleared prompts, and the
  // emulator is stopped at the end of the pass so the next one can start its own.
  for (bool useEsc : {false, true}) {
    SCOPED_TRACE(useEsc ? "Esc" : "Cancel");
    StartEmulator(1);
    prompts.Clear();
    const std::string dest = Path(useEsc ? "esc.bin" : "cancel.bin");
    prompts.QueueFile(dest);
    std::int32_t portIndex = 0;
    {
      // Scoped so the dialog is destroyed before the checks below, which then also cover anything
      // it leaves behind when destroyed.
      R dialog(portIndex, NEVER_MS);
      EXPECT_EQ(uitest::RunModal(dialog, [&] {
                  ASSERT_TRUE(TickUntil(dialog, Line(), 5));
                  // Neither Enter with no focus nor Enter on a focused Cancel may end the read.
                  // The IsRunningModal check right after these two proves it.
                  dialog.OnCommand(IDOK);  // Enter with no button focused
                  dialog.SetControlFocus(IDCANCEL);
                  EXPECT_TRUE(uitest::PressKeyOn(dialog, IDCANCEL, VK_RETURN));  // nor on Cancel
                  EXPECT_TRUE(dialog.IsRunningModal());
                  if (useEsc) {
                    uitest::PressKey(dialog, VK_ESCAPE);
                  } else {
                    ASSERT_TRUE(uitest::Click(dialog, IDCANCEL));
                  }
                  EXPECT_FALSE(dialog.IsRunningModal());
                  EXPECT_TRUE(dialog.RunningTimers().empty());
                }),
                IDCANCEL);
    }
    EXPECT_TRUE(prompts.Messages().empty());
    // The sixth block went out after the fifth acknowledgement: all the PC sent has arrived.
    EXPECT_EQ(ReceivedAfter("block-sent 6"), Concat({W_READ, Repeat(W_VARIANT(0), 5)}));
    EXPECT_FALSE(std::filesystem::exists(dest));
    emulator->Stop();
  }
}

// The receiver's reply and two blocks sent at once: the reply takes exactly
// its 12 bytes and the blocks behind it come in order, one per tick, each
// acknowledged once. (A tty never holds two whole blocks unread; the read's
// table over a line in memory has every block waiting before its first step.)
TEST_F(ReadTest, BytesWaitingBeyondTheReplyAreBlocksTakenOnePerTick) {
  // A bare pseudo-terminal in place of the emulator: the test reads the PC's frames and writes the
  // receiver's bytes itself.
  PtyPair pty;
  ASSERT_TRUE(pty.IsOpen());
  ASSERT_TRUE(pty.BindPort(1));
  Wire flash(256 * BLOCK);
  // i / 4096 is the block index, so the same offset holds a different byte in each block. A block
  // saved in the wrong place therefore changes the file.
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>((i * 7 + i / 4096) & 0xFF);
  const std::string dest = Path("rom.bin");
  prompts.QueueFile(dest);
  const auto wait = std::chrono::seconds(2);

  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  uitest::RunModal(dialog, [&] {
    ASSERT_EQ(pty.ReadExactly(12, wait), W_READ);
    // The reply and the first two blocks are written as one burst.
    Wire burst = W_VARIANT(0);
    burst.insert(burst.end(), flash.begin(), flash.begin() + 2 * BLOCK);
    ASSERT_TRUE(pty.WriteAll(burst));
    // As much as a tty holds unread: the reply and the start of block 0.
    ASSERT_TRUE(WaitQueued(pty.DeviceFd(), 4095));

    // The ident tick must take exactly the 12 reply bytes and switch to the block timer, leaving
    // the block bytes queued behind the reply.
    dialog.OnTimer(R::TIMER_IDENT);
    ASSERT_TRUE(dialog.IsTimerRunning(R::TIMER_BLOCKS));
    ASSERT_TRUE(TickUntil(dialog, pty.DeviceFd(), 1));
    EXPECT_EQ(uitest::Text(dialog, R::IDC_BLOCKS_TEXT), "1/256 blocks");
    // Each block taken in is acknowledged by one 12-byte frame, read back here from the pty.
    EXPECT_EQ(pty.ReadExactly(12, wait), W_VARIANT(0));
    ASSERT_TRUE(TickUntil(dialog, pty.DeviceFd(), 2));
    EXPECT_EQ(uitest::Text(dialog, R::IDC_BLOCKS_TEXT), "2/256 blocks");
    EXPECT_EQ(pty.ReadExactly(12, wait), W_VARIANT(0));
    dialog.OnTimer(R::TIMER_BLOCKS);  // nothing left: only waits
    EXPECT_EQ(dialog.ReceivedBlocks(), 2u);
    // One empty tick counts 50 ms of waiting, the same step as in the reply phase.
    EXPECT_EQ(dialog.BlockWaitMs(), 50u);

    // The remaining blocks go one at a time, each written only after the previous one was
    // acknowledged.
    for (std::size_t b = 2; b < 256; ++b) {
      ASSERT_TRUE(pty.WriteAll(Wire(flash.begin() + b * BLOCK, flash.begin() + (b + 1) * BLOCK)));
      ASSERT_TRUE(TickUntil(dialog, pty.DeviceFd(), static_cast<std::uint32_t>(b + 1)));
      ASSERT_EQ(pty.ReadExactly(12, wait), W_VARIANT(0));
    }
    // After the 256th block, the quiet ticks in TickUntil end the read, and ending it sends the
    // done frame.
    EXPECT_EQ(pty.ReadExactly(12, wait), W_READ_DONE);
  }, 60000);

  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_TRUE(ReadFileBytes(dest) == RomFile(0, flash));
}

}  // namespace

}  // namespace morvane
