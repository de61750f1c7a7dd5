// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_moves.h"

namespace morvane {

bool PlaceBeside(const std::function<std::string(int)>& nameFor,
                 const std::function<bool(const std::string&)>& place, std::string& placed) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    placed = nameFor(attempt);
    if (place(placed)) return true;
    // Any other failure would be the same under the next name.
    if (!NameWasTaken()) break;
  }
  placed.clear();
  return false;
}

}  // namespace morvane
