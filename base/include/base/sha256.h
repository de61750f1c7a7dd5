// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256, for the fingerprint `info` prints of a ROM image's blocks.

#include <cstdint>
#include <span>
#include <string>

namespace morvane {

// Lower-case hex digest of `bytes`.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace morvane
