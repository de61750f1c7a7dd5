// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/exchange_texts.h"

namespace morvane {

std::int64_t PortNumber(std::int32_t portIndex) { return std::int64_t{portIndex} + 1; }

std::string OpenPortErrorText(std::int64_t port) {
  return "open port" + std::to_string(port) + " error!";
}

std::string BlocksText(std::uint32_t done, std::uint32_t total) {
  return std::to_string(done) + "/" + std::to_string(total) + " blocks";
}

}  // namespace morvane
