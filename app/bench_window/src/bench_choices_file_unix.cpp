// SPDX-License-Identifier: GPL-3.0-or-later
// Where the bench window keeps its choices on Linux: the folder the desktop
// names for settings, else the one it names by default.

#include <cstdlib>
#include <string>

#include "bench_window/bench_choices.h"

namespace morvane {

std::optional<std::string> BenchChoicesFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative $XDG_CONFIG_HOME is to be ignored, as the desktop's rules say.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/morvane/bench.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/morvane/bench.conf";
  return std::nullopt;
}

}  // namespace morvane
