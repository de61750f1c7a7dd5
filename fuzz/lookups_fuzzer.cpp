// SPDX-License-Identifier: GPL-3.0-or-later
// The reply and signature lookups and the upgrade's reply rule on arbitrary
// bytes: a match must be exact, and every rejected reply gets its message.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "catalogue/variants.h"
#include "operations/exchange_texts.h"
#include "operations/upgrade_replies.h"

using namespace morvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + FRAME_SIZE) return 0;
  const SoftwareVariant fileVariant = data[0] % VARIANT_COUNT;
  FrameBytes reply{};
  std::copy_n(data + 1, FRAME_SIZE, reply.begin());
  const std::span<const std::uint8_t> rest(data + 1, size - 1);

  const SoftwareVariant named = VariantFromReply(reply);
  if (named != NO_VARIANT && VariantFrame(named).Bytes() != reply) std::abort();
  if (rest.size() >= 13) {
    const SoftwareVariant signed_ = VariantFromSignature(rest);
    if (signed_ != NO_VARIANT &&
        !std::equal(Signature(signed_).begin(), Signature(signed_).end(), rest.begin())) {
      std::abort();
    }
  }

  const bool accepted = IsAcceptedUpgradeReply(fileVariant, reply);
  if (named == fileVariant && !accepted) std::abort();
  if (named != NO_VARIANT && named != fileVariant && accepted) std::abort();
  if (!accepted) {
    const std::string text = RejectedUpgradeReplyText(fileVariant, reply);
    if (named != NO_VARIANT) {
      if (text != VersionMismatchText(fileVariant, named)) std::abort();
    } else if (text != FamilyRow(Family(fileVariant)).unexpectedReplyText || !IsUnexpectedReplyText(text)) {
      std::abort();
    }
  }

  // Names and texts for any index, in or out of range.
  int index = 0;
  std::copy_n(data + 1, std::min(sizeof index, size - 1), reinterpret_cast<std::uint8_t*>(&index));
  const std::string_view name = DisplayName(index);
  if ((index >= 0 && index < VARIANT_COUNT) == name.empty()) std::abort();
  if (BlocksText(static_cast<std::uint32_t>(index), 512).empty()) std::abort();
  return 0;
}
