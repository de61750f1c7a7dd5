// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// upgrade --verify: after the last block the receiver saves the new software
// and reboots by itself; it is left alone for the reboot delay, awaited until
// it answers, read back and compared with the image block by block.

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/rom_image.h"
#include "service/port_result.h"
#include "service/transfer_progress.h"
#include "service/port_target.h"
#include "operations/reboot_times.h"

namespace morvane {

// The limit in force: RESTART_ANSWER_LIMIT_MS unless a test shortened it.
std::uint32_t RestartAnswerLimitMs();
void SetRestartAnswerLimit(std::optional<std::uint32_t> ms);

// Folds the verify into `result`, the result of an upgrade that sent every block.
// `verifyLater` is how the user verifies it later, in the program's words
// ("morvane-cli verify").
void VerifyAfterReboot(const PortTarget& target, TransferProgress& out, const RomImage& image, std::uint32_t delayMs,
                       PortResult& result, const std::string& verifyLater);

}  // namespace morvane
