// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/receiver_transfer.h"

#include <algorithm>
#include <memory>
#include <string>

#include "service/command_start.h"
#include "service/line_wait.h"
#include "service/result_codes.h"
#include "service/transfer_line.h"
#include "operations/exchange_texts.h"
#include "operations/read_exchange.h"
#include "operations/upgrade_exchange.h"

namespace morvane {

namespace {

constexpr const char* MSG_INTERRUPTED = "interrupted";

// Said while the read waits out the quiet that shows no byte follows the last block.
std::string CheckingLineText() {
  return "all blocks in; checking the line (" + std::to_string(ReadExchange::END_QUIET_MS / 1000) + " s)";
}

// What is left of a phase's silence allowance.
std::uint32_t Allowance(std::uint32_t limitMs, std::uint32_t waitedMs) {
  return limitMs > waitedMs ? limitMs - waitedMs : 0;
}

// Opens the port and sends `command`; false, with the outcome of a port that
// would not open or of a stop asked meanwhile, when nothing was sent.
bool Started(TransferLine& channel, const PortTarget& target, std::uint8_t command, TransferOutcome& outcome) {
  const Start start = OpenAndStart(channel, target.device, command);
  if (start == Start::Sent) return true;
  outcome.exitCode = start == Start::Stopped ? EXIT_INTERRUPTED : EXIT_PORT;
  outcome.message = start == Start::Stopped ? MSG_INTERRUPTED : channel.OpenFailureText(target);
  return false;
}

// Reads the whole software, or with `identifyOnly` only the receiver's first
// answer; see ReadReceiver and IdentifyReceiver.
TransferOutcome ReadOrIdentify(const PortTarget& target, TransferProgress& output, const std::string& operation,
                               SoftwareVariant expected, bool identifyOnly, std::vector<std::uint8_t> buffer) {
  TransferOutcome outcome;
  const std::unique_ptr<TransferLine> owned = MakeTransferLine();
  TransferLine& channel = *owned;
  if (!Started(channel, target, CMD_READ, outcome)) return outcome;
  ByteLink& link = channel;
  ReadExchange read(link);
  if (buffer.capacity() > 0) read.ReuseBuffer(std::move(buffer));
  for (;;) {
    const ReadPhase phase = read.Phase();
    // After the last block any single byte is news: the read waits for one
    // through the quiet time, and ends only if none comes.
    std::uint32_t allowance = Allowance(ReadExchange::END_QUIET_MS, read.QuietMs());
    std::uint32_t wanted = 1;
    if (phase == ReadPhase::Ident) {
      allowance = Allowance(ReadExchange::WAIT_LIMIT_MS, read.IdentWaitMs());
      wanted = static_cast<std::uint32_t>(FRAME_SIZE);
    } else if (phase == ReadPhase::Blocks) {
      allowance = Allowance(ReadExchange::WAIT_LIMIT_MS, read.BlockWaitMs());
      wanted = static_cast<std::uint32_t>(ROM_BLOCK_SIZE);
    }
    std::uint32_t waitedMs = 0;
    const WaitOutcome waited = AwaitBytes(channel, wanted, allowance, waitedMs);
    if (waited == WaitOutcome::Stopped) {
      outcome.exitCode = EXIT_INTERRUPTED;
      outcome.message = MSG_INTERRUPTED;
      outcome.blocks = read.ReceivedBlocks();
      return outcome;
    }
    // Silence counts only when the wait ran out; then it is the whole allowance.
    const ReadEvent event = read.Step(waited == WaitOutcome::Arrived ? 0 : std::max(waitedMs, allowance));
    switch (event) {
      case ReadEvent::Waiting:
        break;
      case ReadEvent::Identified:
        outcome.variant = read.Variant();
        if (identifyOnly || (expected != NO_VARIANT && outcome.variant != expected)) {
          channel.SendCommand(CMD_STOP, FRAME_KIND_COMMAND, 0, 0);
          // Block 0 comes unasked right behind the answer, and a receiver stopped
          // in a block still sends the rest of it. That rest is taken here, before
          // the port closes, so that it never reaches the next exchange on this
          // port as its reply: the next open's own discard cannot see bytes still
          // on their way (on Windows it clears only what has already arrived).
          if (!DrainUntilQuiet(channel)) {
            outcome.exitCode = EXIT_INTERRUPTED;
            outcome.message = MSG_INTERRUPTED;
            return outcome;
          }
          outcome.exitCode = identifyOnly ? EXIT_OK : EXIT_DIFFERENT;
          return outcome;
        }
        output.Start(target.label, operation, read.BlockCount());
        break;
      case ReadEvent::BlockTaken:
        output.Progress(target.label, read.ReceivedBlocks(), read.BlockCount(),
                        std::uint64_t{read.ReceivedBlocks()} * ROM_BLOCK_SIZE);
        if (read.Phase() == ReadPhase::Settling) output.Passing(target.label, CheckingLineText());
        break;
      case ReadEvent::Complete:
        // The last block's progress went out when it was taken.
        outcome.blocks = read.ReceivedBlocks();
        outcome.image = read.TakeImage();
        return outcome;
      case ReadEvent::Failed:
      case ReadEvent::Ended:
        outcome.exitCode = EXIT_RECEIVER;
        outcome.message = read.FailureText();
        outcome.blocks = read.ReceivedBlocks();
        // No image, but its memory goes back with the outcome for a next read.
        outcome.image = read.TakeImage();
        outcome.image.clear();
        return outcome;
    }
  }
}

}  // namespace

TransferOutcome ReadReceiver(const PortTarget& target, TransferProgress& output, const std::string& operation,
                             SoftwareVariant expected, std::vector<std::uint8_t> buffer) {
  return ReadOrIdentify(target, output, operation, expected, false, std::move(buffer));
}

TransferOutcome IdentifyReceiver(const PortTarget& target, TransferProgress& output, const std::string& operation) {
  return ReadOrIdentify(target, output, operation, NO_VARIANT, true, {});
}

TransferOutcome UpgradeReceiver(const PortTarget& target, TransferProgress& output, RomImage image) {
  TransferOutcome outcome;
  outcome.variant = image.variant;
  const std::unique_ptr<TransferLine> owned = MakeTransferLine();
  TransferLine& channel = *owned;
  if (!Started(channel, target, CMD_UPGRADE, outcome)) return outcome;
  ByteLink& link = channel;
  UpgradeExchange upgrade(link);
  upgrade.SetImage(std::move(image));
  output.Start(target.label, "upgrade", upgrade.BlockCount());
  for (;;) {
    const std::uint32_t allowance = Allowance(UpgradeExchange::WAIT_LIMIT_MS, upgrade.ReplyWaitMs());
    std::uint32_t waitedMs = 0;
    const WaitOutcome waited = AwaitBytes(channel, static_cast<std::uint32_t>(FRAME_SIZE), allowance, waitedMs);
    if (waited == WaitOutcome::Stopped) {
      // As a Cancel: nothing more goes to the receiver.
      outcome.exitCode = EXIT_INTERRUPTED;
      outcome.message = MSG_INTERRUPTED;
      outcome.blocks = upgrade.ShownBlocks();
      outcome.sentBlocks = upgrade.SentBlocks();
      return outcome;
    }
    const UpgradeEvent event = upgrade.Step(waited == WaitOutcome::Arrived ? 0 : std::max(waitedMs, allowance));
    switch (event) {
      case UpgradeEvent::Waiting:
        break;
      case UpgradeEvent::BlockSent:
        output.Progress(target.label, upgrade.ShownBlocks(), upgrade.BlockCount(),
                        std::uint64_t{upgrade.SentBlocks()} * ROM_BLOCK_SIZE);
        break;
      case UpgradeEvent::Complete:
        outcome.blocks = upgrade.ShownBlocks();
        outcome.sentBlocks = upgrade.SentBlocks();
        output.Progress(target.label, outcome.blocks, upgrade.BlockCount(),
                        std::uint64_t{outcome.blocks} * ROM_BLOCK_SIZE);
        return outcome;
      case UpgradeEvent::Failed:
      case UpgradeEvent::Ended:
        outcome.exitCode = EXIT_RECEIVER;
        outcome.message = upgrade.FailureText();
        outcome.blocks = upgrade.ShownBlocks();
        outcome.sentBlocks = upgrade.SentBlocks();
        return outcome;
    }
  }
}

}  // namespace morvane
