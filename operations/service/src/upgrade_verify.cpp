// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/upgrade_verify.h"

#include <algorithm>
#include <atomic>
#include <span>

#include "service/block_comparison.h"
#include "catalogue/variants.h"
#include "service/result_codes.h"
#include "service/receiver_transfer.h"
#include "service/failure_reasons.h"
#include "operations/exchange_texts.h"
#include "service/reboot_wait.h"
#include "base/sha256.h"
#include "resources/product.h"

namespace morvane {

namespace {

// "20 s", "1.5 s"
std::string SecondsText(std::uint32_t ms) {
  const std::string whole = std::to_string(ms / 1000);
  if (ms % 1000 == 0) return whole + " s";
  // Adding 1000 keeps the remainder at three digits with its leading zeros, then trailing zeros
  // are trimmed: 1500 gives "1500", then "500", then "5", so "1.5 s"; 1050 gives "050", then "05",
  // so "1.05 s".
  std::string tenths = std::to_string(ms % 1000 + 1000).substr(1);
  while (tenths.back() == '0') tenths.pop_back();
  return whole + "." + tenths + " s";
}

// What is said whenever the verify could not run to its end: the upgrade itself went out whole.
constexpr const char* NOT_VERIFIED = "the upgrade was sent, the verify did not run";

// Atomic, so it can be set and read from different threads without a data race; it starts at
// RESTART_ANSWER_LIMIT_MS.
std::atomic<std::uint32_t> answerLimitMs{RESTART_ANSWER_LIMIT_MS};

}  // namespace

std::uint32_t RestartAnswerLimitMs() { return answerLimitMs.load(); }
// An empty optional restores the default limit.
void SetRestartAnswerLimit(std::optional<std::uint32_t> ms) { answerLimitMs.store(ms.value_or(RESTART_ANSWER_LIMIT_MS)); }

void VerifyAfterReboot(const PortTarget& target, TransferProgress& out, const RomImage& image, std::uint32_t delayMs,
                       PortResult& result, const std::string& verifyLater) {
  const std::span<const std::uint8_t> bytes(image.bytes);
  // The hash leaves out the first ROM_SIGNATURE_LENGTH bytes; std::min keeps subspan in range, so
  // an image shorter than that hashes an empty range.
  result.imageSha256 = Sha256Hex(bytes.subspan(std::min(bytes.size(), ROM_SIGNATURE_LENGTH)));
  const std::string sent = result.message;  // "256/256 blocks sent."
  // The trailing period is dropped so the head can be continued with "; ..." or ", but ..." in
  // each outcome below.
  const std::string sentHead = sent.ends_with('.') ? sent.substr(0, sent.size() - 1) : sent;
  out.Note(target.label, sent + " " + REBOOT_WARNING_TEXT + " Waiting " + SecondsText(delayMs) +
                             " for it to save the new software and restart (nothing is sent meanwhile), then up to " +
                             SecondsText(RestartAnswerLimitMs()) + " for it to answer, to verify it.");
  out.Start(target.label, "verify", 0);

  // Waits delayMs without sending, then gives the receiver up to the answer limit to respond.
  const RebootWaitOutcome waited = WaitForRestart(target, delayMs, RestartAnswerLimitMs());
  switch (waited.end) {
    // Only Answered goes on to the read back; each other end sets its own exit code and message
    // and returns.
    case RebootWaitEnd::Answered: break;
    case RebootWaitEnd::Stopped:
      // Not the warning of incomplete software: every block is in and the
      // receiver is saving them. Only the verify is missing.
      result.exitCode = EXIT_INTERRUPTED;
      result.message = sentHead + "; interrupted while waiting for the receiver to restart: " + NOT_VERIFIED +
                       ". Verify it later with " + verifyLater + ".";
      return;
    case RebootWaitEnd::PortFailed:
      result.exitCode = EXIT_PORT;
      result.message = sentHead + ", but " + NOT_VERIFIED + ": " + waited.message;
      return;
    case RebootWaitEnd::TimedOut:
      // A timeout is reported as a receiver fault, with the number of connection checks that got
      // no answer.
      result.exitCode = EXIT_RECEIVER;
      result.message = sentHead + ", but " + NOT_VERIFIED + ": the receiver did not answer " +
                       std::to_string(waited.attempts) + " connection checks in " +
                       SecondsText(RestartAnswerLimitMs()) + " after a wait of " + SecondsText(delayMs) +
                       " for its restart. Check that it restarted (switch it off and on once it has saved), "
                       "then verify it with " + verifyLater + ".";
      return;
  }

  // It answers again: whatever it says now, it is no longer saving.
  result.warning.clear();
  result.restartAnswered = true;
  // Reads the receiver back in a "verify" phase, expecting the image's variant.
  const TransferOutcome read = ReadReceiver(target, out, "verify", image.variant);
  if (read.exitCode == EXIT_DIFFERENT) {
    result.exitCode = EXIT_DIFFERENT;
    result.verified = 0;
    result.firstDifference = 1;
    // The variants differ, so every block counts as differing, taken from the larger of the two
    // counts: a 128-block receiver against a 256-block image gives 256.
    result.differingBlocks = std::max(BlockCount(read.variant), image.blockCount);
    result.message = sentHead + ", but after its restart the receiver holds " + std::string(DisplayName(read.variant)) +
                     ", the image " + std::string(DisplayName(image.variant)) + ": not verified.";
    return;
  }
  if (read.exitCode == EXIT_INTERRUPTED) {
    result.exitCode = EXIT_INTERRUPTED;
    result.message = sentHead + "; interrupted while reading the restarted receiver back: " + NOT_VERIFIED +
                     " to its end. Verify it later with " + verifyLater + ".";
    return;
  }
  if (read.exitCode != EXIT_OK) {
    result.exitCode = read.exitCode;
    // Only receiver faults are explained with the blocks read and the count expected; any other
    // failure keeps the read's own message.
    const std::string why = read.exitCode == EXIT_RECEIVER
                                ? ExplainReadFailure(read.message, read.blocks, BlockCount(read.variant))
                                : read.message;
    result.message = sentHead + "; the receiver restarted, but reading it back failed (" + why + "): " +
                     NOT_VERIFIED + " to its end. Verify it later with " + verifyLater + ".";
    return;
  }
  result.receiverSha256 = Sha256Hex(read.image);
  const BlockDifferences differences = CompareBlocks(image, read.image, read.blocks);
  // The block number is shown counting from 1, so a first difference at index 0 is block 1; -1
  // means none.
  result.firstDifference = differences.count == 0 ? -1 : differences.first + 1;
  result.differingBlocks = differences.count;
  result.verified = differences.count == 0 ? 1 : 0;
  if (differences.count == 0) {
    result.message = sentHead + "; verified after the restart: the receiver holds the image, " +
                     BlocksText(read.blocks, read.blocks) + " equal.";
    return;
  }
  // A match leaves exitCode as it was; only differing blocks set EXIT_DIFFERENT.
  result.exitCode = EXIT_DIFFERENT;
  result.message = sentHead + ", but after its restart the receiver does not hold them: first difference at block " +
                   std::to_string(result.firstDifference) + ", " + std::to_string(differences.count) + " of " +
                   std::to_string(read.blocks) + " blocks differ.";
}

}  // namespace morvane
