// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade's steps and its reply rule over a line in memory: each row is
// what the receiver answers, step by step, and what the PC must then send.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/rom_image.h"
#include "exchange_wire.h"
#include "operations/memory_link.h"
#include "operations/upgrade_exchange.h"

namespace morvane {

namespace {

// The reply code one past the last variant's: it names no variant.
constexpr auto CODE_PAST_THE_TABLE = static_cast<std::uint8_t>(VARIANT_COUNT + 1);

// Bytes per block; an accepted reply releases exactly one block of this size, so every wire length
// checked below is a multiple of it plus the 12-byte stop frame.
constexpr std::size_t BLOCK = 4096;

// A loaded image of `variant` whose file holds `fileBlocks` blocks behind its
// signature, as the loader hands it over.
RomImage Image(int variant, std::size_t fileBlocks) {
  RomImage image;
  image.variant = variant;
  // The block count follows the variant's parity, not the file: even variants take 256 blocks and
  // odd ones 512. A call with a larger fileBlocks therefore builds an image whose file is longer
  // than its signature allows.
  image.blockCount = variant % 2 == 0 ? 256 : 512;
  const std::string_view signature = Signature(variant);
  image.bytes.assign(signature.begin(), signature.end());
  // Block 0 starts right after the signature bytes.
  const Wire blocks = Pattern(fileBlocks * BLOCK, static_cast<std::uint32_t>(variant) + 1);
  image.bytes.insert(image.bytes.end(), blocks.begin(), blocks.end());
  return image;
}

// The usual image, whose file holds exactly the blocks its signature names: 256 for variant 0 and
// 512 for variant 3.
RomImage Image(int variant) { return Image(variant, variant % 2 == 0 ? 256 : 512); }

// Blocks `first` to `first + count - 1` of an image, as they go on the wire.
Wire Blocks(const RomImage& image, std::size_t first, std::size_t count) {
  // The 13 bytes skipped are the ones ahead of block 0, so block first starts at 13 + first *
  // 4096; for example, block 2 starts at byte 8205.
  const auto begin = image.bytes.begin() + static_cast<std::ptrdiff_t>(13 + first * BLOCK);
  return Wire(begin, begin + static_cast<std::ptrdiff_t>(count * BLOCK));
}

const char* const C_REFUSED = "no answer C！";
const char* const F_REFUSED = "no answer F！";
const char* const NO_ANSWER_1 = "no answer1！";

// The failure text for a receiver that names another variant: first the file's variant, then the
// receiver's, as in "error version <HCI 29 1> to <HCI 29 2>".
std::string Mismatch(const char* file, const char* receiver) {
  return std::string("software version incorrect！\r\npls send below information to your provider！\r\n\r\n") +
         "\"error version <" + file + "> to <" + receiver + ">\"";
}

// --- which replies an upgrade accepts ----------------------------------------

struct ReplyCase {
  // One row: the image's variant, the single reply fed before each step, and the failure text
  // expected.
  const char* name;
  int variant;
  Wire reply;
  std::string refusal;  // empty: accepted
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class UpgradeReplyRule : public ::testing::TestWithParam<ReplyCase> {};

// The first reply answers the upgrade command and releases block 0. Feeding the same reply again
// acknowledges block 0 and releases block 1, so ShownBlocks is 1 while two blocks are on the wire.
// A refused reply fails the first step with no block sent. The next step only ends the upload,
// leaving W_STOP alone on the wire.
TEST_P(UpgradeReplyRule, AcceptsOnlyTheFamilysReplies) {
  const ReplyCase& c = GetParam();
  const RomImage image = Image(c.variant);
  MemoryLink link;
  UpgradeExchange upgrade(link);
  upgrade.SetImage(image);
  link.Feed(c.reply);
  if (c.refusal.empty()) {
    ASSERT_EQ(upgrade.Step(), UpgradeEvent::BlockSent);
    EXPECT_EQ(upgrade.SentBlocks(), 1u);
    // Accepted later too: it releases the next block.
    link.Feed(c.reply);
    ASSERT_EQ(upgrade.Step(), UpgradeEvent::BlockSent);
    EXPECT_EQ(upgrade.ShownBlocks(), 1u);
    EXPECT_EQ(upgrade.Phase(), UpgradePhase::Waiting);
    EXPECT_TRUE(link.Sent() == Blocks(image, 0, 2));
  } else {
    ASSERT_EQ(upgrade.Step(), UpgradeEvent::Failed);
    EXPECT_EQ(upgrade.FailureText(), c.refusal);
    EXPECT_EQ(upgrade.SentBlocks(), 0u);
    EXPECT_EQ(upgrade.Step(), UpgradeEvent::Ended);
    EXPECT_EQ(link.Sent(), W_STOP);
  }
  // Either way, the step takes the whole 12-byte reply and leaves nothing queued.
  EXPECT_EQ(link.BytesWaiting(), 0u);
}

// Fta and T rows accept the plain ack, 0x11/0x11 and 0x00/0xAA and refuse 0xF0, 0xF2 and 0xFF with
// the F text. CI and HCI rows accept 0xF0, 0xF2 and 0xFF and refuse the others with the C text. A
// 0x10 frame naming the image's own variant carries the variant plus one, so variant 4 answers
// 0x05. Nonzero params, a wrong kind, bad magic or a code naming no variant are refusals. A code
// naming another variant, 0x0A for variant 9, is a mismatch instead.
INSTANTIATE_TEST_SUITE_P(
    Families, UpgradeReplyRule,
    ::testing::Values(
        ReplyCase{"FtaOwnVariant", 0, Frame(0x10, 0x01), ""},
        ReplyCase{"FtaPlainAck", 0, Frame(0x00, 0x00), ""},
        ReplyCase{"Fta11", 2, Frame(0x11, 0x11), ""},
        ReplyCase{"FtaAA", 1, Frame(0x00, 0xAA), ""},
        ReplyCase{"TPlainAck", 13, Frame(0x00, 0x00), ""},
        ReplyCase{"T11", 14, Frame(0x11, 0x11), ""},
        ReplyCase{"TAA", 15, Frame(0x00, 0xAA), ""},
        ReplyCase{"FtaRefusesF0", 0, Frame(0x00, 0xF0), F_REFUSED},
        ReplyCase{"FtaRefusesF2", 0, Frame(0x00, 0xF2), F_REFUSED},
        ReplyCase{"TRefusesFF", 12, Frame(0x00, 0xFF), F_REFUSED},
        ReplyCase{"FtaRefusesAckWithParam1", 0, Frame(0x00, 0x00, 0x01, 0x00), F_REFUSED},
        ReplyCase{"FtaRefusesAAWithParam2", 0, Frame(0x00, 0xAA, 0x00, 0x01), F_REFUSED},
        ReplyCase{"FtaRefuses11WithOtherKind", 0, Frame(0x00, 0x11), F_REFUSED},
        ReplyCase{"FtaRefusesBadMagic", 0, {0x5A, 0x75, 0x6C, 0x61, 0x50, 0x65, 0x4B, 0x6E, 0, 0, 0, 0}, F_REFUSED},
        ReplyCase{"CiOwnVariant", 4, Frame(0x10, 0x05), ""},
        ReplyCase{"CiF0", 4, Frame(0x00, 0xF0), ""},
        ReplyCase{"CiF2", 6, Frame(0x00, 0xF2), ""},
        ReplyCase{"CiFF", 7, Frame(0x00, 0xFF), ""},
        ReplyCase{"HciF0", 8, Frame(0x00, 0xF0), ""},
        ReplyCase{"HciFF", 11, Frame(0x00, 0xFF), ""},
        ReplyCase{"CiRefusesPlainAck", 4, Frame(0x00, 0x00), C_REFUSED},
        ReplyCase{"CiRefuses11", 5, Frame(0x11, 0x11), C_REFUSED},
        ReplyCase{"HciRefusesAA", 9, Frame(0x00, 0xAA), C_REFUSED},
        ReplyCase{"HciRefusesPlainAck", 10, Frame(0x00, 0x00), C_REFUSED},
        ReplyCase{"CiRefusesF0WithParam1", 4, Frame(0x00, 0xF0, 0x01, 0x00), C_REFUSED},
        ReplyCase{"CiRefusesOwnVariantWithParam2", 4, Frame(0x10, 0x05, 0x00, 0x01), C_REFUSED},
        ReplyCase{"HciRefusesAVariantCodePastTheTable", 8, Frame(0x10, CODE_PAST_THE_TABLE), C_REFUSED},
        ReplyCase{"HciOtherVariantIsAMismatch", 8, Frame(0x10, 0x0A), Mismatch("HCI 29 1", "HCI 29 2")}),
    [](const auto& p) { return std::string(p.param.name); });

// --- whole uploads, one reply (or none) before each step ----------------------

struct UploadCase {
  // One upload: the image, the replies fed in turn, and what the loop must count once the upgrade
  // ends.
  const char* name;
  int variant;
  std::size_t fileBlocks;
  std::vector<Wire> replies;  // in turn, one before each step; the last one repeats
  std::size_t replyCount;     // replies that arrive in all; the line is silent after them
  UpgradeEvent end;
  std::string failure;        // empty when complete
  std::size_t blocksSent;     // blocks on the wire ahead of CMD_STOP
  std::size_t steps;          // up to and including the one that ends the upload
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.name; }

class UpgradeRun : public ::testing::TestWithParam<UploadCase> {};

// Feeds one reply before each step until replyCount runs out, then leaves the line silent. Steps
// are capped at 2000, so an upgrade that never ends fails instead of hanging. A full 256-block
// image takes 257 replies: 256 release the blocks and the last acknowledges block 255, which
// completes the upload.
TEST_P(UpgradeRun, SendsTheBlocksThenStopsOnce) {
  const UploadCase& c = GetParam();
  const RomImage image = Image(c.variant, c.fileBlocks);
  MemoryLink link;
  UpgradeExchange upgrade(link);
  upgrade.SetImage(image);
  // Holds the last step's event for the checks after the loop.
  UpgradeEvent event = UpgradeEvent::Waiting;
  std::size_t steps = 0;
  while (upgrade.Phase() != UpgradePhase::Ended && steps < 2000) {
    // Past the list's end, std::min repeats its last reply. With {W_VARIANT(0), ACK}, step 0 gets
    // the variant frame and steps 1 to 256 get ACK.
    if (steps < c.replyCount) link.Feed(c.replies[std::min(steps, c.replies.size() - 1)]);
    // Read before the step so a sent block can be checked against the acknowledged count. For
    // example, the third accepted reply moves SentBlocks from 2 to 3 while ShownBlocks shows 2.
    const std::uint32_t sentBefore = upgrade.SentBlocks();
    event = upgrade.Step();
    ++steps;
    if (event == UpgradeEvent::BlockSent) {
      // The counter shows the blocks acknowledged, and the silence starts afresh.
      ASSERT_EQ(upgrade.ShownBlocks(), sentBefore);
      ASSERT_EQ(upgrade.ReplyWaitMs(), 0u);
    }
  }
  EXPECT_EQ(event, c.end);
  EXPECT_EQ(upgrade.FailureText(), c.failure);
  EXPECT_EQ(steps, c.steps);
  // Every outcome, complete or failed, ends with exactly one W_STOP right after the blocks that
  // went out.
  EXPECT_TRUE(link.Sent() == Concat({Blocks(image, 0, c.blocksSent), W_STOP}));
  if (c.end == UpgradeEvent::Complete) {
    EXPECT_EQ(upgrade.ShownBlocks(), upgrade.BlockCount());
    // The count runs one past the block count because the final reply, which acknowledges the last
    // block, is counted too.
    EXPECT_EQ(upgrade.SentBlocks(), upgrade.BlockCount() + 1);
  }
  // Once ended, further steps report Ended and add nothing to the line, which the unchanged size
  // below confirms.
  EXPECT_EQ(upgrade.Step(), UpgradeEvent::Ended);
  EXPECT_EQ(link.Sent().size(), c.blocksSent * BLOCK + 12);
}

// The plain acknowledgement and the CI family's 0xF0 reply, shared by the rows below.
const Wire ACK = Frame(0x00, 0x00);
const Wire F0 = Frame(0x00, 0xF0);

// A silent step counts 50 ms, so 59 silent steps wait 2950 ms and the 60th fails. That gives 60
// steps with no reply, 3 + 60 = 63 after three blocks, and 256 + 60 = 316 when the 257th reply
// never comes. A refusal or mismatch on the third reply ends the upload at step 3 with two blocks
// sent. The 512-block file under variant 0's signature goes out only as far as its 256 blocks.
INSTANTIATE_TEST_SUITE_P(
    Uploads, UpgradeRun,
    ::testing::Values(
        UploadCase{"Fta256", 0, 256, {W_VARIANT(0), ACK}, 257, UpgradeEvent::Complete, "", 256, 257},
        UploadCase{"Fta512EveryFtaReply", 3, 512,
                   {W_VARIANT(3), ACK, Frame(0x11, 0x11), Frame(0x00, 0xAA), W_VARIANT(3)}, 513,
                   UpgradeEvent::Complete, "", 512, 513},
        UploadCase{"Hci512EveryCiReply", 11, 512,
                   {W_VARIANT(11), F0, Frame(0x00, 0xF2), Frame(0x00, 0xFF), W_VARIANT(11)}, 513,
                   UpgradeEvent::Complete, "", 512, 513},
        UploadCase{"T256VariantFrameThroughout", 12, 256, {W_VARIANT(12)}, 257, UpgradeEvent::Complete, "", 256,
                   257},
        UploadCase{"LargeFileSmallSignatureSendsOnlyItsBlocks", 0, 512, {ACK}, 257, UpgradeEvent::Complete, "",
                   256, 257},
        // Fewer than 12 bytes are silence: 59 steps wait, the 60th ends it.
        UploadCase{"SilentFromTheStart", 4, 256, {F0}, 0, UpgradeEvent::Failed, NO_ANSWER_1, 0, 60},
        UploadCase{"ElevenBytesAreSilence", 4, 256, {Wire(F0.begin(), F0.end() - 1)}, 1, UpgradeEvent::Failed,
                   NO_ANSWER_1, 0, 60},
        // The silence is counted afresh after every block.
        UploadCase{"SilentAfterThreeBlocks", 4, 256, {W_VARIANT(4), F0}, 3, UpgradeEvent::Failed, NO_ANSWER_1, 3,
                   63},
        UploadCase{"SilentBeforeTheFinalReply", 0, 256, {ACK}, 256, UpgradeEvent::Failed, NO_ANSWER_1, 256, 316},
        UploadCase{"RefusedMidway", 0, 256, {W_VARIANT(0), ACK, F0}, 3, UpgradeEvent::Failed, F_REFUSED, 2, 3},
        UploadCase{"OtherVariantMidway", 5, 512, {W_VARIANT(5), F0, W_VARIANT(0)}, 3, UpgradeEvent::Failed,
                   Mismatch("CI 29 2", "Fta 29 1"), 2, 3}),
    [](const auto& p) { return std::string(p.param.name); });

// Three frames are queued at once, 36 bytes in all. Each step takes just one 12-byte frame,
// leaving 24, then 12, then 0, and releases one block; the third frame spells the zero param1 out
// and is still accepted.
TEST(UpgradeSteps, TakeOneReplyPerStepAndLeaveTheRestQueued) {
  const RomImage image = Image(0);
  MemoryLink link;
  UpgradeExchange upgrade(link);
  upgrade.SetImage(image);
  link.Feed(Concat({ACK, ACK, Frame(0x00, 0x00, 0x00)}));
  for (std::uint32_t b = 1; b <= 3; ++b) {
    ASSERT_EQ(upgrade.Step(), UpgradeEvent::BlockSent);
    EXPECT_EQ(upgrade.SentBlocks(), b);
    EXPECT_EQ(link.BytesWaiting(), 36u - 12u * b);
  }
  // Three replies, the first of which answered the command, acknowledge two blocks.
  EXPECT_EQ(upgrade.ShownBlocks(), 2u);
  // With the queue empty, the fourth step counts 50 ms of silence and sends nothing, and
  // Commands() stays empty while the upload is still running.
  EXPECT_EQ(upgrade.Step(), UpgradeEvent::Waiting);  // nothing left
  EXPECT_EQ(upgrade.ReplyWaitMs(), 50u);
  EXPECT_TRUE(link.Sent() == Blocks(image, 0, 3));
  EXPECT_TRUE(link.Commands().empty());
}

}  // namespace

}  // namespace morvane
