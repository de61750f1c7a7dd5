// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The upgrade of the receiver's software as steps without a window. The
// caller loads the image, sends CMD_UPGRADE itself, then calls Step on every
// poll: a step takes at most one 12-byte reply and, when it is accepted,
// writes the next 4096-byte block, or after the last block sends CMD_STOP and
// reports Complete. A step that finds too little adds `silentMs` to the wait;
// 3000 ms of it ends the upgrade. On a failure CMD_STOP has already gone out
// when Step returns, so the caller only stops and shows FailureText().
//
//   UpgradeExchange upgrade(link);
//   upgrade.SetImage(std::move(*loaded));
//   switch (upgrade.Step(UpgradeExchange::TICK_MS)) {   // a dialog's 50 ms tick
//     case UpgradeEvent::BlockSent: Show(upgrade.ShownBlocks()); break;
//     case UpgradeEvent::Failed: Show(upgrade.FailureText()); break;
//     ...
//   }

#include <cstdint>
#include <string>
#include <utility>

#include "catalogue/rom_image.h"
#include "operations/byte_link.h"

namespace morvane {

enum class UpgradePhase { Waiting, Ended };

enum class UpgradeEvent {
  Waiting,    // no whole reply yet; the silence was counted
  BlockSent,  // an accepted reply released the next block, which went out
  Complete,   // an accepted reply after the last block; CMD_STOP sent
  Failed,     // ended; FailureText() says why
  Ended,      // the upgrade had already ended; nothing was done
};

class UpgradeExchange {
 public:
  static constexpr std::uint32_t TICK_MS = 50;
  static constexpr std::uint32_t WAIT_LIMIT_MS = 3000;

  explicit UpgradeExchange(ByteLink& link);

  // The loaded image to send; before the first Step.
  void SetImage(RomImage loaded);
  // Hands the image back (this exchange then holds none), so its buffer can
  // serve again.
  RomImage TakeImage() { return std::exchange(image, RomImage{}); }
  UpgradeEvent Step(std::uint32_t silentMs = TICK_MS);

  UpgradePhase Phase() const { return phase; }
  SoftwareVariant FileVariant() const { return image.variant; }
  std::uint32_t BlockCount() const { return image.blockCount; }
  // Blocks written, plus one once the upgrade is complete.
  std::uint32_t SentBlocks() const { return sentBlocks; }
  // The blocks the receiver has acknowledged: what a block counter shows.
  std::uint32_t ShownBlocks() const { return sentBlocks == 0 ? 0 : sentBlocks - 1; }
  std::uint32_t ReplyWaitMs() const { return replyWaitMs; }
  const std::string& FailureText() const { return failure; }

 private:
  UpgradeEvent Fail(std::string message);

  ByteLink& link;
  RomImage image;
  UpgradePhase phase = UpgradePhase::Waiting;
  std::uint32_t sentBlocks = 0;
  std::uint32_t replyWaitMs = 0;
  std::string failure;
};

}  // namespace morvane
