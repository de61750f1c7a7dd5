// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The receiver's failure texts stay as the program shows them; these add, in
// parentheses, the step of the exchange they came at.

#include <cstdint>
#include <string>

namespace morvane {

// "no answer！ (the receiver sent nothing for 3 s after block 12 of 256)"
std::string ExplainReadFailure(const std::string& text, std::uint32_t receivedBlocks, std::uint32_t totalBlocks);
// `sentBlocks`: blocks that went out; the failure concerns the reply to the last of them.
std::string ExplainUpgradeFailure(const std::string& text, std::uint32_t sentBlocks);
// What an upgrade that ended early left in the receiver, for the result's message.
std::string UpgradeAftermath(std::uint32_t sentBlocks, std::uint32_t acknowledged, std::uint32_t total);

}  // namespace morvane
