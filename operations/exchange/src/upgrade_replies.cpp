// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/upgrade_replies.h"

#include <array>

#include "operations/exchange_texts.h"

namespace morvane {

namespace {

// Acknowledgements an upgrade accepts besides the image's own VariantFrame,
// by receiver family, in the order they are tested.
constexpr std::array<CommandFrame, 3> FTA_T_REPLIES = {
    PLAIN_ACK,
    MakeFrame(0x11, 0x11, 0x00, 0x00),
    MakeFrame(0xAA, 0x00, 0x00, 0x00),
};
constexpr std::array<CommandFrame, 3> CI_HCI_REPLIES = {
    MakeFrame(0xF0, 0x00, 0x00, 0x00),
    MakeFrame(0xF2, 0x00, 0x00, 0x00),
    MakeFrame(0xFF, 0x00, 0x00, 0x00),
};

bool UsesCiReplies(SoftwareVariant v) { return IsHciFamily(v) || IsCiFamily(v); }

}  // namespace

bool IsAcceptedUpgradeReply(SoftwareVariant fileVariant, const FrameBytes& reply) {
#ifdef MORVANE_BREAK_UPGRADE_REPLIES
  return true;  // broken on purpose: scripts/fuzz-prove.sh
#endif
  const SoftwareVariant named = VariantFromReply(reply);
  if (named != NO_VARIANT) return named == fileVariant;
  const CommandFrame frame = CommandFrame::FromBytes(reply);
  const auto& accepted = UsesCiReplies(fileVariant) ? CI_HCI_REPLIES : FTA_T_REPLIES;
  for (const CommandFrame& candidate : accepted) {
    if (frame == candidate) return true;
  }
  return false;
}

std::string RejectedUpgradeReplyText(SoftwareVariant fileVariant, const FrameBytes& reply) {
  const SoftwareVariant named = VariantFromReply(reply);
  if (named != NO_VARIANT && named != fileVariant) return VersionMismatchText(fileVariant, named);
  return UsesCiReplies(fileVariant) ? MSG_NO_ANSWER_C : MSG_NO_ANSWER_F;
}

}  // namespace morvane
