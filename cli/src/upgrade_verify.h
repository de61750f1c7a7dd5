// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// upgrade --verify: after the last block the receiver saves the new software
// and reboots by itself; it is left alone for the reboot delay, awaited until
// it answers, read back and compared with the image block by block.

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/rom_image.h"
#include "cli/arguments.h"
#include "cli/output.h"
#include "cli/port_target.h"

namespace morvane {

// Nothing is sent for this long after the last block: above the emulator's
// 15 s and a real receiver's erase, write and boot of its 1 or 2 MiB flash.
inline constexpr std::uint32_t DEFAULT_REBOOT_DELAY_MS = 20000;
// After the delay, how long the receiver may take to answer again.
inline constexpr std::uint32_t RESTART_ANSWER_LIMIT_MS = 120000;
inline constexpr std::uint32_t MAX_REBOOT_DELAY_MS = 600000;
// The limit in force: RESTART_ANSWER_LIMIT_MS unless a test shortened it.
std::uint32_t RestartAnswerLimitMs();
void SetRestartAnswerLimit(std::optional<std::uint32_t> ms);

// --reboot-delay's SECONDS (up to three decimals, 0 to 600) in milliseconds; nothing when not such a number.
std::optional<std::uint32_t> ParseRebootDelay(const std::string& text);
// Sets the request's reboot delay from --reboot-delay; what is wrong with it, in the program's words.
std::optional<std::string> CheckRebootDelay(CliRequest& request);

// Folds the verify into `result`, the result of an upgrade that sent every block.
void VerifyAfterReboot(const PortTarget& target, Output& out, const RomImage& image, std::uint32_t delayMs,
                       PortResult& result);

}  // namespace morvane
