// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile serial streams for the read: a byte too many, too few or twice at
// the start, in the middle and at the end of the receiver's answer. The test
// plays the receiver on a pseudo-terminal; whatever goes wrong, an existing
// backup stays as it was and no shifted image is saved.

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "operations/read_software_dialog.h"
#include "pty_pair.h"
#include "read_fixture.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

using R = ReadSoftwareDialog;

constexpr unsigned NEVER_MS = 3600 * 1000;
constexpr std::size_t BLOCK = 4096;
constexpr std::size_t BLOCKS = 256;
constexpr std::size_t REPLY = 12;
// Byte offsets in the receiver's answer (reply, then the blocks).
constexpr std::size_t AFTER_BLOCK_10 = REPLY + 11 * BLOCK;
constexpr std::size_t END = REPLY + BLOCKS * BLOCK;

enum class Mutation { None, Stray, Lost, Doubled };

struct StreamCase {
  const char* name;
  Mutation mutation;
  std::size_t at;           // offset in the answer where the byte is added, lost or doubled
  const char* message;      // nullptr: no message
  bool fileWritten;         // else the old backup stays
  const char* lastFrame;    // what the PC sent last
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

Wire Answer(const Wire& flash, Mutation mutation, std::size_t at) {
  const Wire frame = W_VARIANT(0);
  Wire answer(frame.size() + flash.size());
  std::copy(flash.begin(), flash.end(), std::copy(frame.begin(), frame.end(), answer.begin()));
  switch (mutation) {
    case Mutation::None:
      break;
    case Mutation::Stray:
      answer.insert(answer.begin() + static_cast<std::ptrdiff_t>(at), std::uint8_t{0xA5});
      break;
    case Mutation::Lost:
      answer.erase(answer.begin() + static_cast<std::ptrdiff_t>(at));
      break;
    case Mutation::Doubled:
      answer.insert(answer.begin() + static_cast<std::ptrdiff_t>(at), answer[at]);
      break;
  }
  return answer;
}

// A tty holds at most this many unread bytes: the answer goes out in parts no
// larger, each wholly on the port's side before any tick runs.
constexpr std::size_t PART = 4095;

// Writes a part of the answer and waits until the port's side holds it all.
bool Deliver(PtyPair& pty, const Wire& answer, std::size_t from, std::size_t to) {
  const std::size_t before = Queued(pty.DeviceFd());
  return pty.WriteAll(Wire(answer.begin() + static_cast<std::ptrdiff_t>(from),
                           answer.begin() + static_cast<std::ptrdiff_t>(to))) &&
         WaitQueued(pty.DeviceFd(), before + (to - from));
}

// Ticks whichever phase runs, at least once, until `done` holds, the read
// ends, or a tick changes nothing. Every byte written is on the port's side
// before a tick runs, so a tick that changes nothing has taken in the whole
// line: only more bytes can move the read on. False once no timer runs.
bool TickWhileMoving(R& dialog, const std::function<bool()>& done) {
  do {
    const int id = dialog.IsTimerRunning(R::TIMER_IDENT)    ? R::TIMER_IDENT
                   : dialog.IsTimerRunning(R::TIMER_BLOCKS) ? R::TIMER_BLOCKS
                                                            : 0;
    if (id == 0) return false;
    const std::uint32_t before = dialog.ReceivedBlocks();
    dialog.OnTimer(id);
    if (dialog.ReceivedBlocks() == before && dialog.IsTimerRunning(id)) return true;
  } while (!done());
  return true;
}

// With the whole answer on the port's side, ticks until the read ends: at the
// latest the 60th silent tick ends it.
void TickToTheEnd(R& dialog) {
  for (int i = 0; i < 100; ++i) {
    if (!TickWhileMoving(dialog, [] { return false; })) return;
  }
}

// Blocks the first `end` bytes of an unspoilt answer hold. Only the part that
// ends the answer may complete the last block: a read with every block judges
// the end at its next tick, so no tick may run before the final bytes are in.
std::uint32_t BlocksBy(std::size_t end, std::size_t answerSize) {
  const std::size_t whole = std::min<std::size_t>(BLOCKS, (end - std::min(end, REPLY)) / BLOCK);
  return static_cast<std::uint32_t>(end < answerSize ? std::min(whole, BLOCKS - 1) : whole);
}

class HostileStreamTest : public OperationsTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(HostileStreamTest, SavesOnlyAWholeReadAndKeepsTheOldBackupOtherwise) {
  const StreamCase& c = GetParam();
  PtyPair pty;
  ASSERT_TRUE(pty.IsOpen());
  ASSERT_TRUE(pty.BindPort(1));
  Wire flash(BLOCKS * BLOCK);
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>((i * 13 + i / BLOCK) & 0xFF);
  const Wire answer = Answer(flash, c.mutation, c.at);
  const std::string dest = Path("rom.bin");
  const Wire oldBackup(1000, 0x42);
  {
    std::ofstream(dest, std::ios::binary).write(reinterpret_cast<const char*>(oldBackup.data()),
                                                static_cast<std::streamsize>(oldBackup.size()));
  }
  prompts.QueueFile(dest);

  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  Wire sent;
  uitest::RunModal(dialog, [&] {
    ASSERT_EQ(pty.ReadExactly(12, std::chrono::seconds(2)), W_READ);
    for (std::size_t offset = 0; offset < answer.size(); offset += PART) {
      const std::size_t end = std::min(answer.size(), offset + PART);
      ASSERT_TRUE(Deliver(pty, answer, offset, end));
      const std::uint32_t target = BlocksBy(end, answer.size());
      if (!TickWhileMoving(dialog, [&] { return dialog.ReceivedBlocks() >= target; })) break;
      const Wire acks = pty.ReadAvailable(std::chrono::milliseconds(0));
      sent.insert(sent.end(), acks.begin(), acks.end());
    }
    // Whatever is left ends by itself.
    TickToTheEnd(dialog);
    EXPECT_FALSE(dialog.IsRunningModal());
  }, 60000);
  const Wire rest = pty.ReadAvailable(std::chrono::milliseconds(200));
  sent.insert(sent.end(), rest.begin(), rest.end());

  if (c.message == nullptr) {
    EXPECT_TRUE(prompts.Messages().empty());
  } else {
    ASSERT_EQ(prompts.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(prompts.Messages()[0].ownerTimers.empty());
  }
  const Wire file = ReadFileBytes(dest);
  if (c.fileWritten) {
    const std::string signature = "QD_RomFtaAMD1";
    Wire expected(signature.size() + flash.size());
    std::copy(signature.begin(), signature.end(), expected.begin());
    std::copy(flash.begin(), flash.end(), expected.begin() + static_cast<std::ptrdiff_t>(signature.size()));
    EXPECT_TRUE(file == expected);
  } else {
    EXPECT_TRUE(file == oldBackup);
  }
  const auto entries = std::distance(std::filesystem::directory_iterator(dir), {});
  EXPECT_EQ(entries, 1) << "rom.bin alone, no temporary file";
  ASSERT_GE(sent.size(), 12u);
  const std::string lastFrame = std::string(c.lastFrame);
  EXPECT_EQ(Wire(sent.end() - 12, sent.end()), lastFrame == "STOP" ? W_STOP : W_READ_DONE);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileStreamTest,
    ::testing::Values(
        StreamCase{"Whole", Mutation::None, 0, nullptr, true, "READ_DONE"},
        StreamCase{"StrayAtStart", Mutation::Stray, 0, "no answer1！", false, "STOP"},
        StreamCase{"LostAtStart", Mutation::Lost, 0, "no answer1！", false, "STOP"},
        StreamCase{"DoubledAtStart", Mutation::Doubled, 0, "no answer1！", false, "STOP"},
        StreamCase{"StrayAfterBlock10", Mutation::Stray, AFTER_BLOCK_10, "receive data error！", false,
                   "READ_DONE"},
        StreamCase{"LostInBlock10", Mutation::Lost, AFTER_BLOCK_10 - 1, "no answer！", false, "STOP"},
        StreamCase{"DoubledInBlock10", Mutation::Doubled, AFTER_BLOCK_10 - 1, "receive data error！", false,
                   "READ_DONE"},
        StreamCase{"StrayAfterTheEnd", Mutation::Stray, END, "receive data error！", false, "READ_DONE"},
        StreamCase{"LostAtTheEnd", Mutation::Lost, END - 1, "no answer！", false, "STOP"},
        StreamCase{"DoubledAtTheEnd", Mutation::Doubled, END - 1, "receive data error！", false,
                   "READ_DONE"}),
    [](const ::testing::TestParamInfo<StreamCase>& row) { return std::string(row.param.name); });

// A stray byte at the first, a middle or the last block, and the line hands
// over the answer's final byte only after the tick that took the last
// (shifted) block, and as late as a receiver may pause inside a block: the
// read judges the end only after a block's whole silence allowance.
struct LateByte {
  std::size_t strayAt;  // offset of the stray byte in the answer
  unsigned pauseMs;     // from the tick that took the last block to the final byte
};

void PrintTo(const LateByte& row, std::ostream* os) { *os << row.strayAt << " " << row.pauseMs << " ms"; }

class LateFinalByteTest : public OperationsTest, public ::testing::WithParamInterface<LateByte> {};

TEST_P(LateFinalByteTest, IsAReceiveDataErrorAndNoFile) {
  PtyPair pty;
  ASSERT_TRUE(pty.IsOpen());
  ASSERT_TRUE(pty.BindPort(1));
  Wire flash(BLOCKS * BLOCK);
  for (std::size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<std::uint8_t>((i * 11 + i / BLOCK) & 0xFF);
  const Wire answer = Answer(flash, Mutation::Stray, GetParam().strayAt);
  const std::string dest = Path("rom.bin");
  prompts.QueueFile(dest);

  std::int32_t portIndex = 0;
  R dialog(portIndex, NEVER_MS);
  uitest::RunModal(dialog, [&] {
    ASSERT_EQ(pty.ReadExactly(12, std::chrono::seconds(2)), W_READ);
    const std::size_t held = answer.size() - 1;
    for (std::size_t offset = 0; offset < held; offset += PART) {
      const std::size_t end = std::min(held, offset + PART);
      ASSERT_TRUE(Deliver(pty, answer, offset, end));
      const std::uint32_t target = BlocksBy(end, held);
      ASSERT_TRUE(TickWhileMoving(dialog, [&] { return dialog.ReceivedBlocks() >= target; }));
      pty.ReadAvailable(std::chrono::milliseconds(0));
    }
    ASSERT_EQ(dialog.ReceivedBlocks(), BLOCKS);
    // The ticks that pass while the receiver pauses find the line quiet.
    for (unsigned tick = 0; tick < GetParam().pauseMs / R::TICK_MS; ++tick) {
      dialog.OnTimer(R::TIMER_BLOCKS);
      ASSERT_TRUE(dialog.IsRunningModal()) << "ended at quiet tick " << tick + 1;
    }
    ASSERT_TRUE(Deliver(pty, answer, held, answer.size()));
    TickToTheEnd(dialog);
    EXPECT_FALSE(dialog.IsRunningModal());
  }, 60000);

  EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"receive data error！"});
  EXPECT_FALSE(std::filesystem::exists(dest));
  const Wire rest = pty.ReadAvailable(std::chrono::milliseconds(200));
  ASSERT_GE(rest.size(), 12u);
  EXPECT_EQ(Wire(rest.end() - 12, rest.end()), W_READ_DONE);
}

INSTANTIATE_TEST_SUITE_P(Pauses, LateFinalByteTest,
                         ::testing::Values(LateByte{REPLY + BLOCK, 0}, LateByte{REPLY + 128 * BLOCK, 0},
                                           LateByte{END, 0}, LateByte{REPLY + 128 * BLOCK, 60},
                                           LateByte{REPLY + 128 * BLOCK, 200}, LateByte{REPLY + 128 * BLOCK, 1000},
                                           LateByte{REPLY + BLOCK, 2900}, LateByte{END, 2900},
                                           LateByte{REPLY + 128 * BLOCK, 2999}));

}  // namespace

}  // namespace morvane
