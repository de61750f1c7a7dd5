// SPDX-License-Identifier: GPL-3.0-or-later
// The read's steps over a line in memory: each row is what the receiver has
// sent, and what the PC must then send and save.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "catalogue/rom_image.h"
#include "exchange_wire.h"
#include "operations/exchange_texts.h"
#include "operations/memory_link.h"
#include "operations/read_exchange.h"

namespace morvane {

namespace {

// The reply code one past the last variant's: it names no variant.
constexpr auto CODE_PAST_THE_TABLE = static_cast<std::uint8_t>(VARIANT_COUNT + 1);

constexpr std::size_t BLOCK = 4096;

struct ReadCase {
  const char* name;
  int variant;
  Wire reply;          // the receiver's answer to CMD_READ
  std::size_t blocks;  // blocks it sends behind the reply
  Wire after;          // bytes behind those blocks
  ReadEvent end;
  std::string failure;  // empty when complete
  std::size_t acks;     // block acknowledgements the PC sends
  Wire last;            // the frame it ends with
  std::size_t steps;    // up to and including the one that ends the read
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadRun : public ::testing::TestWithParam<ReadCase> {};

// The whole answer is waiting before the first step: the reply takes exactly
// its 12 bytes and each step at most one block.
TEST_P(ReadRun, TakesOneBlockPerStepAndEndsAsTheLineSays) {
  const ReadCase& c = GetParam();
  const std::size_t blockCount = c.variant % 2 == 0 ? 256 : 512;
  const Wire flash = Pattern(blockCount * BLOCK, static_cast<std::uint32_t>(c.variant) + 7);
  MemoryLink link;
  link.Feed(c.reply);
  link.Feed(std::span(flash).first(c.blocks * BLOCK));
  link.Feed(c.after);
  ReadExchange read(link);
  ReadEvent event = ReadEvent::Waiting;
  std::size_t steps = 0;
  while (read.Phase() != ReadPhase::Ended && steps < 2000) {
    const std::uint32_t before = read.ReceivedBlocks();
    event = read.Step();
    ++steps;
    if (event == ReadEvent::BlockTaken) {
      ASSERT_EQ(read.ReceivedBlocks(), before + 1);
    }
  }
  EXPECT_EQ(event, c.end);
  EXPECT_EQ(read.FailureText(), c.failure);
  EXPECT_EQ(steps, c.steps);
  EXPECT_EQ(read.ReceivedBlocks(), c.acks);
  EXPECT_TRUE(link.Sent() == Concat({Repeat(W_VARIANT(c.variant), c.acks), c.last}));
  if (c.end == ReadEvent::Complete) {
    EXPECT_EQ(read.Variant(), c.variant);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), read.Image().begin(), read.Image().end()));
  }
  EXPECT_EQ(read.Step(), ReadEvent::Ended);
  EXPECT_EQ(link.Sent().size(), (c.acks + 1) * 12);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReadRun,
    ::testing::Values(
        // One step for the reply, one per block, then 60 that find the line
        // quiet: as long as a receiver may pause inside a block.
        ReadCase{"Complete256", 0, W_VARIANT(0), 256, {}, ReadEvent::Complete, "", 256, W_READ_DONE, 258 + 59},
        ReadCase{"Complete512", 3, W_VARIANT(3), 512, {}, ReadEvent::Complete, "", 512, W_READ_DONE, 514 + 59},
        ReadCase{"CompleteLastVariant", 15, W_VARIANT(15), 512, {}, ReadEvent::Complete, "", 512, W_READ_DONE,
                 514 + 59},
        // Fewer than 12 bytes are silence: 59 steps wait, the 60th ends it.
        ReadCase{"Silence", 0, {}, 0, {}, ReadEvent::Failed, "no answer2！", 0, W_STOP, 60},
        ReadCase{"ElevenBytes", 0,
                 [] {
                   Wire w = W_VARIANT(0);
                   w.pop_back();
                   return w;
                 }(),
                 0, {}, ReadEvent::Failed, "no answer2！", 0, W_STOP, 60},
        ReadCase{"ReplyCodePastTheTable", 0, Frame(0x10, CODE_PAST_THE_TABLE), 0, {}, ReadEvent::Failed, "no answer1！", 0, W_STOP, 1},
        ReadCase{"PlainAckNamesNoVariant", 0, W_PLAIN_ACK, 1, {}, ReadEvent::Failed, "no answer1！", 0, W_STOP, 1},
        ReadCase{"StopsAfter100Blocks", 0, W_VARIANT(0), 100, {}, ReadEvent::Failed, "no answer！", 100, W_STOP,
                 1 + 100 + 60},
        ReadCase{"PartOfABlock", 0, W_VARIANT(0), 0, Wire(BLOCK - 1, 0x5A), ReadEvent::Failed, "no answer！", 0,
                 W_STOP, 61},
        // A byte behind the last block means the blocks were shifted: not saved.
        ReadCase{"ByteBehindTheLastBlock", 2, W_VARIANT(2), 256, {0xA5}, ReadEvent::Failed, "receive data error！",
                 256, W_READ_DONE, 258}),
    [](const auto& p) { return std::string(p.param.name); });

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
