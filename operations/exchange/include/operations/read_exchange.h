// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The read of the receiver's software as steps without a window. The caller
// sends CMD_READ itself, then calls Step on every poll: a step takes at most
// the identification reply or one 4096-byte block, acknowledges it, and says
// what happened. A step that finds too little adds `silentMs` to the wait of
// its phase; 3000 ms of it ends the read. After the last block the read ends
// only once the line has stayed quiet for END_QUIET_MS: a byte that arrives
// meanwhile means the blocks were shifted. On a failure CMD_STOP (or, when
// bytes follow the last block, CMD_READ_DONE) has already gone out when Step
// returns, so the caller only stops and shows FailureText().
//
//   ReadExchange read(link);
//   switch (read.Step(ReadExchange::TICK_MS)) {   // a dialog's 50 ms tick
//     case ReadEvent::Complete: WriteRomImage(path, read.Variant(), read.Image(), m); break;
//     case ReadEvent::Failed: Show(read.FailureText()); break;
//     ...
//   }
// A program that polls faster passes the real time since its last step.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/variants.h"
#include "operations/byte_link.h"

namespace morvane {

// Settling: every block is in; the line must stay quiet before the read ends.
enum class ReadPhase { Ident, Blocks, Settling, Ended };

enum class ReadEvent {
  Waiting,     // too little data; the silence was counted
  Identified,  // the reply named a variant; the image is allocated, blocks come next
  BlockTaken,  // one block read into the image and acknowledged (the last one too)
  Complete,    // the line stayed quiet after the last block; CMD_READ_DONE sent
  Failed,      // ended; FailureText() says why
  Ended,       // the read had already ended; nothing was done
};

class ReadExchange {
 public:
  static constexpr std::uint32_t TICK_MS = 50;
  static constexpr std::uint32_t WAIT_LIMIT_MS = 3000;
  // The silence a block may hold (WAIT_LIMIT_MS): a receiver may pause that
  // long before a block's last byte, so after one stray byte the real last
  // byte can come that late behind a "last block" complete one byte early.
#ifdef MORVANE_BREAK_READ_QUIET
  static constexpr std::uint32_t END_QUIET_MS = 50;  // too short on purpose: scripts/fuzz-prove.sh
#else
  static constexpr std::uint32_t END_QUIET_MS = WAIT_LIMIT_MS;
#endif

  explicit ReadExchange(ByteLink& link);

  ReadEvent Step(std::uint32_t silentMs = TICK_MS);

  ReadPhase Phase() const { return phase; }
  SoftwareVariant Variant() const { return variant; }
  std::uint32_t BlockCount() const { return blockCount; }
  std::uint32_t ReceivedBlocks() const { return receivedBlocks; }
  std::uint32_t IdentWaitMs() const { return identWaitMs; }
  std::uint32_t BlockWaitMs() const { return blockWaitMs; }
  std::uint32_t QuietMs() const { return quietMs; }
  // The blocks received so far, without signature; whole once Complete.
  std::span<const std::uint8_t> Image() const { return image; }
  // Before the first Step: a buffer whose memory the image may use.
  void ReuseBuffer(std::vector<std::uint8_t> spare) {
    image = std::move(spare);
    image.clear();
  }
  // Hands the image over; Image() is empty afterwards.
  std::vector<std::uint8_t> TakeImage() { return std::exchange(image, {}); }
  const std::string& FailureText() const { return failure; }

 private:
  ReadEvent IdentStep(std::uint32_t silentMs);
  ReadEvent BlockStep(std::uint32_t silentMs);
  ReadEvent SettleStep(std::uint32_t silentMs);
  // Sends CMD_STOP and ends the read with `message`.
  ReadEvent Fail(const char* message);

  ByteLink& link;
  ReadPhase phase = ReadPhase::Ident;
  SoftwareVariant variant = NO_VARIANT;
  std::uint32_t blockCount = 0;
  std::uint32_t receivedBlocks = 0;
  std::uint32_t identWaitMs = 0;
  std::uint32_t blockWaitMs = 0;
  std::uint32_t quietMs = 0;
  std::vector<std::uint8_t> image;
  std::string failure;
};

}  // namespace morvane
