// SPDX-License-Identifier: GPL-3.0-or-later
// Where the bench window keeps its choices on Windows: the user's roaming
// application data, read in UTF-16 (a user's name is outside any ANSI code page).

#include <stdlib.h>

#include <string>

#include "base/utf16.h"
#include "bench_window/bench_choices.h"

namespace morvane {

std::optional<std::string> BenchChoicesFile() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || appData[0] == L'\0') return std::nullopt;
  return Utf8(appData) + "\\Morvane\\bench.conf";
}

}  // namespace morvane
