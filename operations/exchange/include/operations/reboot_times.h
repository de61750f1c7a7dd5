// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// After its last block the receiver saves the new software and restarts by
// itself: how long it is left alone, and then how long it may take to answer
// again. The verify after an upgrade and the bench's wait for a written unit
// keep the same times.

#include <cstdint>
#include <optional>
#include <string>

namespace morvane {

// Nothing is sent for this long after the last block: above the emulator's
// 15 s and a real receiver's erase, write and boot of its 1 or 2 MiB flash.
inline constexpr std::uint32_t DEFAULT_REBOOT_DELAY_MS = 20000;
// After the delay, how long the receiver may take to answer again.
inline constexpr std::uint32_t RESTART_ANSWER_LIMIT_MS = 120000;
inline constexpr std::uint32_t MAX_REBOOT_DELAY_MS = 600000;

// A reboot delay as a person types it, in seconds (up to three decimals, 0 to
// 600), in milliseconds; nothing when it is not such a number.
std::optional<std::uint32_t> ParseRebootDelay(const std::string& text);

}  // namespace morvane
