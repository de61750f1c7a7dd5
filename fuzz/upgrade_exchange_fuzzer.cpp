// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade fed arbitrary replies tick by tick, for an image of any variant
// that holds all, more or fewer blocks than its signature names. Each block
// that goes out must follow a reply that the reply rule accepts for the image's
// variant, and be the next block of the image; a refused reply is followed by
// CMD_STOP and by nothing else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_link.h"
#include "fuzz_pattern.h"
#include "fuzz_script.h"
#include "operations/upgrade_exchange.h"

using namespace morvane;

namespace {

// The reply rule, restated here from the protocol's table rather than taken
// from the code under test: the image's own identification frame, or one of
// three acknowledgements of its receiver family, all 12 bytes compared.
bool ReferenceAccepts(SoftwareVariant variant, std::span<const std::uint8_t> reply) {
  static constexpr std::uint8_t MAGIC[] = {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o'};
  if (reply.size() != 12 || !std::equal(std::begin(MAGIC), std::end(MAGIC), reply.begin())) return false;
  const std::uint8_t kind = reply[8];
  const std::uint8_t code = reply[9];
  if (reply[10] != 0 || reply[11] != 0) return false;
  if (kind == 0x10) return code == variant + 1;
  const bool ciOrHci = variant >= 4 && variant <= 11;
  if (ciOrHci) return kind == 0x00 && (code == 0xF0 || code == 0xF2 || code == 0xFF);
  return (kind == 0x00 && (code == 0x00 || code == 0xAA)) || (kind == 0x11 && code == 0x11);
}

// The image's buffer is handed back after every run and serves the next one;
// only blocks it does not hold yet are filled, so its size stays real (1 or 2
// MiB) without a fresh allocation per run.
std::vector<std::uint8_t> spare;
std::size_t spareBlocks = 0;  // blocks of the pattern `spare` holds

RomImage MakeImage(SoftwareVariant variant, std::size_t heldBlocks) {
  RomImage image;
  image.variant = variant;
  image.blockCount = BlockCount(variant);
  image.bytes = std::move(spare);
  image.bytes.resize(ROM_SIGNATURE_LENGTH + heldBlocks * ROM_BLOCK_SIZE);
  const auto signature = Signature(variant);
  std::copy(signature.begin(), signature.end(), image.bytes.begin());
  const std::size_t valid = std::min(spareBlocks, heldBlocks);
  std::copy(FuzzPattern().begin() + static_cast<std::ptrdiff_t>(valid * ROM_BLOCK_SIZE),
            FuzzPattern().begin() + static_cast<std::ptrdiff_t>(heldBlocks * ROM_BLOCK_SIZE),
            image.bytes.begin() + static_cast<std::ptrdiff_t>(ROM_SIGNATURE_LENGTH + valid * ROM_BLOCK_SIZE));
  spareBlocks = heldBlocks;
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const SoftwareVariant variant = in.Byte() % VARIANT_COUNT;
  const std::uint8_t shape = in.Byte();
  const std::size_t named = BlockCount(variant);
  // Most inputs hold exactly the named blocks; some more (a large file with a
  // small signature), some fewer, down to none.
  const std::size_t held = shape < 200 ? named : shape < 220 ? 512 : std::size_t{shape} % named;
  const std::size_t sendable = std::min(named, held);

  static FuzzLink link;
  link.Reset();
  UpgradeExchange upgrade(link);
  upgrade.SetImage(MakeImage(variant, held));

  // What the last read took: no reply yet, an accepted or a refused one. An
  // accepted reply releases one block at most.
  enum class Reply { None, Accepted, Refused } reply = Reply::None;
  bool replyThisStep = false;
  std::size_t blocksOut = 0;
  link.onRead = [&](std::span<const std::uint8_t> taken) {
    FUZZ_CHECK(taken.size() == FRAME_SIZE && reply != Reply::Refused);
    reply = ReferenceAccepts(variant, taken) ? Reply::Accepted : Reply::Refused;
    replyThisStep = true;
  };
  link.onWrite = [&](std::span<const std::uint8_t> block) {
    FUZZ_CHECK(reply == Reply::Accepted && blocksOut < sendable && block.size() == ROM_BLOCK_SIZE);
    FUZZ_CHECK(std::equal(block.begin(), block.end(),
                     FuzzPattern().begin() + static_cast<std::ptrdiff_t>(blocksOut * ROM_BLOCK_SIZE)));
    ++blocksOut;
    reply = Reply::None;
  };

  std::size_t fedBytes = 0;
  int steps = 0;
  bool ended = false;

  auto step = [&](std::uint32_t silentMs) {
    const std::uint64_t writtenBefore = link.Written();
    const std::uint32_t blocksBefore = upgrade.SentBlocks();
    const bool whole = link.BytesWaiting() >= FRAME_SIZE;
    replyThisStep = false;
    const UpgradeEvent event = upgrade.Step(silentMs);
    ++steps;
    FUZZ_CHECK(replyThisStep == (whole && !ended));
    if (ended) {
      FUZZ_CHECK(event == UpgradeEvent::Ended && link.Written() == writtenBefore);
      return;
    }
    switch (event) {
      case UpgradeEvent::Waiting:
        FUZZ_CHECK(link.Written() == writtenBefore && upgrade.ReplyWaitMs() < UpgradeExchange::WAIT_LIMIT_MS);
        break;
      case UpgradeEvent::BlockSent:
        FUZZ_CHECK(upgrade.SentBlocks() == blocksBefore + 1 && upgrade.SentBlocks() == blocksOut);
        FUZZ_CHECK(link.Written() == writtenBefore + ROM_BLOCK_SIZE);
        FUZZ_CHECK(upgrade.ShownBlocks() == upgrade.SentBlocks() - 1 && upgrade.ReplyWaitMs() == 0);
        break;
      case UpgradeEvent::Complete:
        ended = true;
        FUZZ_CHECK(reply == Reply::Accepted && blocksOut == sendable && upgrade.SentBlocks() == sendable + 1);
        FUZZ_CHECK(upgrade.ShownBlocks() == sendable);
        FUZZ_CHECK(link.Commands().size() == 1 && link.Commands().back() == MakeFrame(CMD_STOP, 0, 0, 0).Bytes());
        break;
      case UpgradeEvent::Failed:
        ended = true;
        // A refused reply, or none within the limit; never an accepted one.
        FUZZ_CHECK(whole ? reply == Reply::Refused : upgrade.ReplyWaitMs() >= UpgradeExchange::WAIT_LIMIT_MS);
        FUZZ_CHECK(!upgrade.FailureText().empty() && upgrade.SentBlocks() == blocksBefore);
        FUZZ_CHECK(link.Commands().size() == 1 && link.Commands().back() == MakeFrame(CMD_STOP, 0, 0, 0).Bytes());
        FUZZ_CHECK(link.Written() == writtenBefore + FRAME_SIZE);
        break;
      case UpgradeEvent::Ended:
        std::abort();
    }
    // A refused reply ends the upgrade in its own step.
    FUZZ_CHECK(reply != Reply::Refused || ended);
  };

  static FuzzOperation op;
  while (!in.Empty() && steps < FUZZ_MAX_STEPS) {
    NextOperation(in, op);
    if (fedBytes + op.line.size() > FUZZ_MAX_LINE_BYTES) break;
    link.Feed(op.line);
    fedBytes += op.line.size();
    for (int i = 0; i < op.steps && steps < FUZZ_MAX_STEPS; ++i) step(op.silentMs);
  }
  for (int i = 0; i < 80 && !ended && steps < FUZZ_MAX_STEPS + 100000; ++i) {
    const bool had = link.BytesWaiting() >= FRAME_SIZE;
    step(UpgradeExchange::TICK_MS);
    if (had) i = 0;
  }
  FUZZ_CHECK(ended && link.Commands().size() == 1);

  spare = std::move(upgrade.TakeImage().bytes);
  return 0;
}
