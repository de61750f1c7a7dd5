// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which 12-byte replies let an upgrade go on, and the message for one that
// does not.
//
//   if (!IsAcceptedUpgradeReply(fileVariant, reply))
//     Fail(RejectedUpgradeReplyText(fileVariant, reply));

#include <string>
#include <string_view>

#include "catalogue/variants.h"
#include "link/command_frame.h"

namespace morvane {

// The image's own VariantFrame, or an acknowledgement of its receiver family.
bool IsAcceptedUpgradeReply(SoftwareVariant fileVariant, const FrameBytes& reply);

// For a reply that is not accepted: VersionMismatchText when it names another
// variant, else the image family's text for an unexpected reply ("no answer
// C！" for a CI or HCI image, "no answer F！" for the others).
std::string RejectedUpgradeReplyText(SoftwareVariant fileVariant, const FrameBytes& reply);

// True for the text RejectedUpgradeReplyText gives an image of any family for
// a reply that names no variant.
bool IsUnexpectedReplyText(std::string_view text);

}  // namespace morvane
