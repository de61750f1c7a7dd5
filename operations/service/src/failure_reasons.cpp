// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/failure_reasons.h"

#include "operations/exchange_texts.h"
#include "operations/upgrade_replies.h"

namespace morvane {

namespace {

// Appends the reason in parentheses, e.g. "text (reason)".
std::string With(const std::string& text, const std::string& reason) { return text + " (" + reason + ")"; }

}  // namespace

// Only the known read failure texts get a reason; any other text passes through unchanged.
std::string ExplainReadFailure(const std::string& text, std::uint32_t receivedBlocks, std::uint32_t totalBlocks) {
  if (text == MSG_NO_ANSWER_2) return With(text, "the receiver did not answer the read command within 3 s");
  if (text == MSG_NO_ANSWER_1) return With(text, "the receiver's answer named no software variant");
  if (text == MSG_RECEIVE_DATA_ERROR) return With(text, "the receiver sent more bytes after the last block");
  if (text == MSG_NO_ANSWER) {
    if (receivedBlocks == 0) return With(text, "the receiver sent no block for 3 s after its answer");
    // Names where the silence began. After 5 of 40 blocks, the reason reads "after block 5 of 40".
    return With(text, "the receiver sent nothing for 3 s after block " + std::to_string(receivedBlocks) + " of " +
                          std::to_string(totalBlocks));
  }
  return text;
}

std::string ExplainUpgradeFailure(const std::string& text, std::uint32_t sentBlocks) {
  // With no block sent, it was the upgrade command that went unanswered; otherwise it was the last
  // block sent, e.g. 3 gives "block 3".
  const std::string step = sentBlocks == 0 ? "the upgrade command" : "block " + std::to_string(sentBlocks);
  if (text == MSG_NO_ANSWER_1) return With(text, "the receiver did not answer " + step + " within 3 s");
  if (IsUnexpectedReplyText(text)) {
    return With(text, "the receiver's answer to " + step + " is not one it may send");
  }
  return text;
}

// With no block sent, the receiver's software is untouched. Otherwise the acknowledged and total
// counts describe what it may now hold.
std::string UpgradeAftermath(std::uint32_t sentBlocks, std::uint32_t acknowledged, std::uint32_t total) {
  if (sentBlocks == 0) return "The receiver was not written.";
  return IncompleteSoftwareText(acknowledged, total);
}

}  // namespace morvane
