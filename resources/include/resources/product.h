// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morvane {

// The product's own texts, used as they stand.

inline constexpr const char* PRODUCT_TITLE = "Morvane 1.0";
inline constexpr const char* PRODUCT_VERSION = "version 1.0";
inline constexpr const char* ERROR_CAPTION = "error";
// Shown once an upgrade's last block is in: the upgrade dialog's hidden
// warning and morvane-cli's closing line.
inline constexpr const char* REBOOT_WARNING_TEXT =
    "Dont' power off during Saving Data.... The Receiver will Auto Reboot！";

}  // namespace morvane
