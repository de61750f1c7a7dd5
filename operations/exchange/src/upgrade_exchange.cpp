// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/upgrade_exchange.h"

#include <cstdint>
#include <span>
#include <utility>

#include "operations/exchange_texts.h"
#include "operations/upgrade_replies.h"

namespace morvane {

UpgradeExchange::UpgradeExchange(ByteLink& l) : link(l) {}

void UpgradeExchange::SetImage(RomImage loaded) { image = std::move(loaded); }

UpgradeEvent UpgradeExchange::Step(std::uint32_t silentMs) {
  if (phase == UpgradePhase::Ended) return UpgradeEvent::Ended;
  if (link.BytesWaiting() < FRAME_SIZE) {
    // A caller may count any silence it likes; the sum stops at the top.
    replyWaitMs = silentMs > UINT32_MAX - replyWaitMs ? UINT32_MAX : replyWaitMs + silentMs;
    if (replyWaitMs >= WAIT_LIMIT_MS) return Fail(MSG_NO_ANSWER_1);
    return UpgradeEvent::Waiting;
  }
  // Exactly one frame: whatever follows it stays queued for the next step.
  // A short read leaves zeros in the buffer, which match no frame.
  FrameBytes reply{};
  link.Read(reply.data(), static_cast<std::uint32_t>(reply.size()));
  if (!IsAcceptedUpgradeReply(image.variant, reply)) {
    return Fail(RejectedUpgradeReplyText(image.variant, reply));
  }
  // Block() is empty for a block the image does not hold: such a block is
  // never sent, and the upload ends there as after its last block.
  const std::span<const std::uint8_t> block =
      sentBlocks < image.blockCount ? image.Block(sentBlocks) : std::span<const std::uint8_t>{};
  if (block.empty()) {
    ++sentBlocks;
    phase = UpgradePhase::Ended;
    link.SendCommand(CMD_STOP, FRAME_KIND_COMMAND, 0, 0);
    return UpgradeEvent::Complete;
  }
  link.Write(block.data(), static_cast<std::uint32_t>(block.size()));
  ++sentBlocks;
  replyWaitMs = 0;
  return UpgradeEvent::BlockSent;
}

UpgradeEvent UpgradeExchange::Fail(std::string message) {
  link.SendCommand(CMD_STOP, FRAME_KIND_COMMAND, 0, 0);
  phase = UpgradePhase::Ended;
  failure = std::move(message);
  return UpgradeEvent::Failed;
}

}  // namespace morvane
