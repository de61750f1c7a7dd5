// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Putting a finished file under its name without ever replacing another file
// there: the ROM image writer's "keep it beside" and the record's rotation
// both go through here. The POSIX side is base/src/file_moves_unix.cpp, the
// Windows side base/src/file_moves_win32.cpp.
//
//   std::string kept;
//   PlaceBeside([&](int n) { return path + ".new" + (n ? std::to_string(n) : ""); },
//               [&](const std::string& name) { return MoveWithoutReplacing(temporary, name); }, kept);

#include <functional>
#include <string>

namespace morvane {

// Puts the file named `from` at `to` unless something is there already. On
// failure the system's reason is left where it keeps it (errno, or Windows'
// last error), and NameWasTaken() tells a taken name from any other cause.
// Where a file system has no move that refuses a taken name (FAT through
// FUSE), the name is claimed by an exclusive create and the file is moved
// over that claim while it is still the empty file just made.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);

// Whether the move (or create) that just failed found its name taken.
bool NameWasTaken();

// Tries nameFor(0), nameFor(1), ... (at most 100 names) for as long as each
// is taken, and has `place` put the file at the first free one; `placed` is
// that name, or "" when none could be had (the last failure's reason stands).
bool PlaceBeside(const std::function<std::string(int)>& nameFor,
                 const std::function<bool(const std::string&)>& place, std::string& placed);

}  // namespace morvane
