// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/file_moves.h"

#include <windows.h>

#include "base/utf16.h"

namespace morvane {

// Every file system Windows writes (FAT included) moves without replacing.
// Write-through: the call returns once the new name itself is on the disk.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool NameWasTaken() {
  const DWORD err = GetLastError();
  return err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS;
}

}  // namespace morvane
