// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/upgrade_replies.h"

namespace morvane {

bool IsAcceptedUpgradeReply(SoftwareVariant fileVariant, const FrameBytes& reply) {
#ifdef MORVANE_BREAK_UPGRADE_REPLIES
  return true;  // broken on purpose: scripts/fuzz-prove.sh
#endif
  // A reply naming a variant is accepted only when it is the image's own; any other reply must
  // equal one of the family's upgradeAcks frames exactly.
  const SoftwareVariant named = VariantFromReply(reply);
  if (named != NO_VARIANT) return named == fileVariant;
  const CommandFrame frame = CommandFrame::FromBytes(reply);
  for (const CommandFrame& candidate : FamilyRow(Family(fileVariant)).upgradeAcks) {
    if (frame == candidate) return true;
  }
  return false;
}

std::string RejectedUpgradeReplyText(SoftwareVariant fileVariant, const FrameBytes& reply) {
  const SoftwareVariant named = VariantFromReply(reply);
  // A reply naming the image's own variant falls through to the family text, as an unnamed reply
  // does.
  if (named != NO_VARIANT && named != fileVariant) return VersionMismatchText(fileVariant, named);
  return std::string(FamilyRow(Family(fileVariant)).unexpectedReplyText);
}

bool IsUnexpectedReplyText(std::string_view text) {
  // Checks every variant's family, so a text from any family matches, not only the current
  // image's.
  for (SoftwareVariant v = 0; v < VARIANT_COUNT; ++v) {
    if (FamilyRow(Family(v)).unexpectedReplyText == text) return true;
  }
  return false;
}

}  // namespace morvane
