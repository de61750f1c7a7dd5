// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/read_exchange.h"

#include <cstdint>
#include <new>

#include "catalogue/rom_image.h"
#include "operations/exchange_texts.h"

namespace morvane {

namespace {

// A caller may count any silence it likes; the sum stops at the top.
std::uint32_t AddSilence(std::uint32_t waited, std::uint32_t silentMs) {
  return silentMs > UINT32_MAX - waited ? UINT32_MAX : waited + silentMs;
}

}  // namespace

ReadExchange::ReadExchange(ByteLink& l) : link(l) {}

ReadEvent ReadExchange::Step(std::uint32_t silentMs) {
  switch (phase) {
    case ReadPhase::Ident:
      return IdentStep(silentMs);
    case ReadPhase::Blocks:
      return BlockStep(silentMs);
    case ReadPhase::Settling:
      return SettleStep(silentMs);
    case ReadPhase::Ended:
      break;
  }
  return ReadEvent::Ended;
}

ReadEvent ReadExchange::IdentStep(std::uint32_t silentMs) {
  if (link.BytesWaiting() < FRAME_SIZE) {
    identWaitMs = AddSilence(identWaitMs, silentMs);
    if (identWaitMs >= WAIT_LIMIT_MS) return Fail(MSG_NO_ANSWER_2);
    return ReadEvent::Waiting;
  }
  // Exactly the 12 reply bytes: the receiver sends block 0 right behind its
  // reply, and those bytes stay queued for the block phase.
  FrameBytes reply{};
  link.Read(reply.data(), static_cast<std::uint32_t>(reply.size()));
  const SoftwareVariant named = VariantFromReply(reply);
  if (named == NO_VARIANT) return Fail(MSG_NO_ANSWER_1);
  variant = named;
  blockCount = morvane::BlockCount(variant);
  try {
    image.assign(std::size_t{blockCount} * ROM_BLOCK_SIZE, 0);
  } catch (const std::bad_alloc&) {
    return Fail(MSG_ALLOC_MEMORY_ERROR);
  }
  // Nothing is sent here: block 0 comes unasked.
  phase = ReadPhase::Blocks;
  return ReadEvent::Identified;
}

ReadEvent ReadExchange::BlockStep(std::uint32_t silentMs) {
  if (link.BytesWaiting() < ROM_BLOCK_SIZE) {
    blockWaitMs = AddSilence(blockWaitMs, silentMs);
    if (blockWaitMs >= WAIT_LIMIT_MS) return Fail(MSG_NO_ANSWER);
    return ReadEvent::Waiting;
  }
  if (receivedBlocks < blockCount) {
    link.Read(image.data() + std::size_t{receivedBlocks} * ROM_BLOCK_SIZE,
              static_cast<std::uint32_t>(ROM_BLOCK_SIZE));
  }
  const CommandFrame ack = VariantFrame(variant);
  link.SendCommand(ack.code, ack.kind, ack.param1, ack.param2);
  ++receivedBlocks;
  if (receivedBlocks < blockCount) {
    blockWaitMs = 0;
    return ReadEvent::BlockTaken;
  }
  phase = ReadPhase::Settling;
#ifdef MORVANE_BREAK_READ_END
  quietMs = END_QUIET_MS;  // broken on purpose, judged at once: scripts/fuzz-prove.sh
  return SettleStep(0);
#endif
  return ReadEvent::BlockTaken;
}

ReadEvent ReadExchange::SettleStep(std::uint32_t silentMs) {
  // No correct read leaves a byte behind its last block: one more or one less
  // somewhere has shifted the blocks, and such an image must not be saved. A
  // line delivers in pieces, and a receiver may pause inside a block as long
  // as a block may take, so only that much quiet shows that none follows.
  // CMD_READ_DONE comes after the check, still right behind the last
  // acknowledgement with no frame between them: nothing the receiver might
  // send once it has that frame is taken for a shifted stream, and one still
  // in its last block is not told the read is over. It has sent everything
  // and only waits, so the longer wait costs it nothing.
  const bool trailing = link.BytesWaiting() != 0;
  if (!trailing) {
    quietMs = AddSilence(quietMs, silentMs);
    if (quietMs < END_QUIET_MS) return ReadEvent::Waiting;
  }
  phase = ReadPhase::Ended;
  link.SendCommand(CMD_READ_DONE, 0, 0, 0);
  if (trailing) {
    failure = MSG_RECEIVE_DATA_ERROR;
    return ReadEvent::Failed;
  }
  return ReadEvent::Complete;
}

ReadEvent ReadExchange::Fail(const char* message) {
  link.SendCommand(CMD_STOP, 0, 0, 0);
  phase = ReadPhase::Ended;
  failure = message;
  return ReadEvent::Failed;
}

}  // namespace morvane
