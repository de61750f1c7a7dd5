// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A variant's family and flash as identify shows them.

namespace morvane {

// "Fta", "CI", "HCI", "T"
const char* FamilyName(int variant);
// "AMD", "SST"
const char* FlashName(int variant);

}  // namespace morvane
