// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/exchange_texts.h"

namespace morvane {

// Plain decimal numbers with no padding: BlocksText(24, 256) gives "24/256 blocks", and done is
// not checked against total.
std::string BlocksText(std::uint32_t done, std::uint32_t total) {
  return std::to_string(done) + "/" + std::to_string(total) + " blocks";
}

// Built on BlocksText, so both texts show the count the same way.
std::string IncompleteSoftwareText(std::uint32_t written, std::uint32_t total) {
  return BlocksText(written, total) +
         " written: the receiver now holds incomplete software; upgrade it again before you switch it off.";
}

}  // namespace morvane
