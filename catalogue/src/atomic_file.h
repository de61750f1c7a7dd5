// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file access the ROM image needs, one implementation per platform
// (atomic_file_unix.cpp, atomic_file_win32.cpp). Paths are UTF-8.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace morvane {

// A file that takes the place of `path` only when every byte is written.
// Open prepares the way before the content is known, so a destination that
// cannot be written fails before any work is done: the bytes go to a
// temporary file in the same folder (on Linux an unnamed one, which a killed
// run leaves nowhere), and Commit flushes it and gives it the name. Destroying
// it uncommitted removes the temporary file and leaves the destination as it
// was.
//
// An existing file is never written in place: where the folder takes no new
// file, or has no room for one, the file stays as it is and Open says so. A
// device or FIFO is written directly.
class AtomicFile {
 public:
  enum class Opened { Ready, CannotCreate, CannotReplace };
  enum class Committed { Done, Failed, Taken };

  AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  // CannotCreate: a missing or read-only folder, a destination that is a
  // directory, a device or FIFO that refuses to open, a symbolic link the
  // kernel will not follow, no room for `reserve` bytes of a new file.
  // CannotReplace: an existing file may be written, but its folder takes no
  // new file beside it or has no room for `reserve` bytes. Without `replace`
  // the final step never replaces a file that exists by then.
  Opened Open(const std::string& path, bool replace, std::uint64_t reserve = 0);
  // Writes all of `bytes` or reports false.
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes, closes and puts the file in place. Taken: `replace` was not
  // given and a file took the name meanwhile; the new content is kept under
  // KeptAs() instead. Failed after every byte reached the disk: the content
  // is kept under KeptAs() where it could keep a name.
  Committed Commit();
  const std::string& KeptAs() const;

 private:
  // What the writer keeps while it works, one kind per platform, defined in
  // that platform's file.
  struct State;
  std::unique_ptr<State> state_;
};

// Where an image goes that may not take its name: "NAME.new", then
// "NAME.new1", "NAME.new2" and so on while each is taken.
inline std::string KeptName(const std::string& destination, int attempt) {
  return destination + (attempt == 0 ? std::string(".new") : ".new" + std::to_string(attempt));
}

}  // namespace morvane
