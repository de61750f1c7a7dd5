// The upgrade fed arbitrary replies tick by tick, for an image of any variant
// that holds all, more or fewer blocks than its signature names. The line
// carries the image's blocks in order and nothing else but the final CMD_STOP;
// a block is only written after an accepted reply.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "fuzz_script.h"
#include "operations/memory_link.h"
#include "operations/upgrade_exchange.h"
#include "operations/upgrade_replies.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every block differs, so a block sent twice or out of order shows.
const std::vector<std::uint8_t>& Pattern() {
  static const std::vector<std::uint8_t> pattern = [] {
    std::vector<std::uint8_t> bytes(512 * ROM_BLOCK_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / ROM_BLOCK_SIZE * 7 + i);
    return bytes;
  }();
  return pattern;
}

RomImage MakeImage(SoftwareVariant variant, std::size_t heldBlocks) {
  const std::vector<std::uint8_t>& pattern = Pattern();
  RomImage image;
  image.variant = variant;
  image.blockCount = BlockCount(variant);
  const auto signature = Signature(variant);
  image.bytes.reserve(ROM_SIGNATURE_LENGTH + heldBlocks * ROM_BLOCK_SIZE);
  image.bytes.assign(signature.begin(), signature.end());
  image.bytes.insert(image.bytes.end(), pattern.begin(),
                     pattern.begin() + static_cast<std::ptrdiff_t>(heldBlocks * ROM_BLOCK_SIZE));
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
  RomImage image = MakeImage(variant, held);
  const std::size_t sendable = std::min(named, held);

  MemoryLink link;
  UpgradeExchange upgrade(link);
  upgrade.SetImage(std::move(image));
  std::size_t fedBytes = 0;
  int steps = 0;
  bool ended = false;

  auto step = [&](std::uint32_t silentMs) {
    const std::size_t sentBefore = link.Sent().size();
    const std::uint32_t blocksBefore = upgrade.SentBlocks();
    const bool whole = link.BytesWaiting() >= FRAME_SIZE;
    const UpgradeEvent event = upgrade.Step(silentMs);
    ++steps;
    if (ended) {
      Check(event == UpgradeEvent::Ended && link.Sent().size() == sentBefore);
      return;
    }
    switch (event) {
      case UpgradeEvent::Waiting:
        Check(!whole && link.Sent().size() == sentBefore && upgrade.ReplyWaitMs() < UpgradeExchange::WAIT_LIMIT_MS);
        break;
      case UpgradeEvent::BlockSent:
        Check(whole && upgrade.SentBlocks() == blocksBefore + 1 && upgrade.SentBlocks() <= sendable);
        Check(link.Sent().size() == sentBefore + ROM_BLOCK_SIZE);
        Check(upgrade.ShownBlocks() == upgrade.SentBlocks() - 1 && upgrade.ReplyWaitMs() == 0);
        break;
      case UpgradeEvent::Complete:
        ended = true;
        Check(whole && blocksBefore == sendable && upgrade.SentBlocks() == sendable + 1);
        Check(upgrade.ShownBlocks() == sendable);
        Check(link.Commands().size() == 1 && link.Commands().back() == MakeFrame(CMD_STOP, 0, 0, 0).Bytes());
        break;
      case UpgradeEvent::Failed:
        ended = true;
        Check(!upgrade.FailureText().empty() && upgrade.SentBlocks() == blocksBefore);
        Check(link.Commands().size() == 1 && link.Commands().back() == MakeFrame(CMD_STOP, 0, 0, 0).Bytes());
        break;
      case UpgradeEvent::Ended:
        std::abort();
    }
  };

  while (!in.Empty() && steps < FUZZ_MAX_STEPS) {
    const FuzzOperation op = NextOperation(in);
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
  Check(ended);

  // What went out: the image's blocks in order, then at most the one frame.
  const auto& sent = link.Sent();
  const std::size_t blockBytes = sent.size() - link.Commands().size() * FRAME_SIZE;
  Check(blockBytes % ROM_BLOCK_SIZE == 0 && blockBytes / ROM_BLOCK_SIZE <= sendable);
  Check(std::equal(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(blockBytes),
                   Pattern().begin()));
  return 0;
}
