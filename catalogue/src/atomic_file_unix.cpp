// SPDX-License-Identifier: GPL-3.0-or-later
// The POSIX writer: what it keeps while it works, and the steps of Open,
// Write and Commit. Making the temporary file (temporary_file_unix.cpp) and
// putting it under its name (file_names_unix.cpp) are files of their own.
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/file_moves.h"
#include "base/unique_fd.h"
#include "file_names_unix.h"
#include "temporary_file_unix.h"

namespace morvane {

using namespace unix_files;

namespace {

bool ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// At `offset`, or where the descriptor stands when it is negative (a FIFO or
// device cannot be written at an offset).
bool WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = offset < 0 ? write(fd, bytes.data(), bytes.size())
                                 : pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    if (offset >= 0) offset += n;
  }
  return true;
}

bool NoRoomOrLeave(int error) {
  return error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Whether this process may make a file of `bytes` (ulimit -f): the kernel
// would refuse only the write that crosses the limit, long after the work.
bool WithinFileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= bytes;
}

}  // namespace

struct AtomicFile::State {
  enum class Mode { Closed, Unnamed, Temporary, Direct };

  ~State() { Discard(); }
  Opened Open(const std::string& path, bool replace, std::uint64_t reserve);
  bool Write(std::span<const std::uint8_t> bytes);
  Committed Commit();
  bool NameTemporary();
  Committed PlaceTemporary();
  void Discard();
  std::function<std::string(int)> Kept() const {
    return [this](int attempt) { return KeptName(destination_, attempt); };
  }

  Mode mode_ = Mode::Closed;
  bool replace_ = true;
  UniqueFd fd_;  // the temporary file, or the device itself
  std::uint64_t offset_ = 0;
  std::string destination_;
  std::string temporary_;
  std::string keptAs_;
  std::string created_;  // a dangling link's target this writer created
  std::uint64_t createdDevice_ = 0;
  std::uint64_t createdInode_ = 0;
  bool committed_ = false;
};

AtomicFile::AtomicFile() : state_(std::make_unique<State>()) {}
AtomicFile::~AtomicFile() = default;

AtomicFile::Opened AtomicFile::Open(const std::string& path, bool replace, std::uint64_t reserve) {
  return state_->Open(path, replace, reserve);
}
bool AtomicFile::Write(std::span<const std::uint8_t> bytes) { return state_->Write(bytes); }
AtomicFile::Committed AtomicFile::Commit() { return state_->Commit(); }
const std::string& AtomicFile::KeptAs() const { return state_->keptAs_; }

AtomicFile::Opened AtomicFile::State::Open(const std::string& path, bool replace, std::uint64_t reserve) {
  Discard();
  committed_ = false;
  replace_ = replace;
  keptAs_.clear();
  if (path.empty()) {
    errno = ENOENT;
    return Opened::CannotCreate;
  }

  // Whatever is there is opened as it stands, without creating: the kernel
  // decides whether a final symbolic link may be followed (protected links in
  // sticky folders), and whether the file may be written. O_NONBLOCK makes a
  // FIFO without a reader fail here instead of hanging the program.
  constexpr int OPEN_FLAGS = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  UniqueFd existing(open(path.c_str(), OPEN_FLAGS));
  bool creating = false;
  if (!existing.Valid()) {
    if (errno != ENOENT) return Opened::CannotCreate;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0) {
      if (!S_ISLNK(link.st_mode)) return Opened::CannotCreate;
      // A dangling link: its target is created, as a plain open would.
      existing.Reset(open(path.c_str(), OPEN_FLAGS | O_CREAT, 0666));
      if (!existing.Valid()) return Opened::CannotCreate;
      creating = true;
    } else if (errno != ENOENT) {
      return Opened::CannotCreate;
    }
  }

  struct stat st {};
  const bool found = existing.Valid();
  if (found) {
    if (fstat(existing.Get(), &st) != 0) {
      const int err = errno;
      existing.Reset();
      errno = err;
      return Opened::CannotCreate;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or FIFO has nothing to preserve, and renaming over the node
      // would destroy it: write to it directly.
      if (!ClearNonBlocking(existing.Get())) {
        const int err = errno;
        existing.Reset();
        errno = err;
        return Opened::CannotCreate;
      }
      fd_ = std::move(existing);
      mode_ = Mode::Direct;
      return Opened::Ready;
    }
    existing.Reset();
    if (!NameOfOpenedFile(path, st, destination_)) return Opened::CannotCreate;
    if (creating) {
      // Empty and this writer's own: the image replaces it like any file.
      created_ = destination_;
      createdDevice_ = st.st_dev;
      createdInode_ = st.st_ino;
    }
  } else {
    destination_ = path;
  }
  // An existing file the user may write, but which is never written in place.
  const bool keeping = found && !creating;

  std::string folder;
  std::string name;
  SplitPath(destination_, folder, name);
  if (name.empty() || name == "." || name == "..") {
    Discard();
    errno = EISDIR;
    return Opened::CannotCreate;
  }
  fd_ = CreateUnnamed(folder);
  mode_ = Mode::Unnamed;
  if (!fd_.Valid() && NoUnnamedFiles(errno)) {
    fd_ = CreateTemporary(folder, name, temporary_);
    mode_ = Mode::Temporary;
  }
  // The room is taken now, so a full disk or a file size limit below the
  // file shows before any work is done.
  if (fd_.Valid() && !WithinFileSizeLimit(reserve)) {
    Discard();
    errno = EFBIG;
  }
  if (fd_.Valid() && reserve > 0 &&
      fallocate(fd_.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(reserve)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    const int err = errno;
    Discard();
    errno = err;
  }
  if (!fd_.Valid()) {
    const int err = errno;
    Discard();
    errno = err;
    return keeping && NoRoomOrLeave(err) ? Opened::CannotReplace : Opened::CannotCreate;
  }
  if (found) {
    // The replacement keeps the owner and mode of the file it replaces; an
    // owner change that is not permitted leaves the file the caller's.
    if (fchown(fd_.Get(), st.st_uid, st.st_gid) != 0) {
    }
    // A file system without modes (FAT) refuses the call; there is nothing to keep.
    if (fchmod(fd_.Get(), st.st_mode & 0777) != 0 && errno != ENOSYS && errno != EPERM && errno != EOPNOTSUPP) {
      const int err = errno;
      Discard();
      errno = err;
      return Opened::CannotCreate;
    }
  }
  return Opened::Ready;
}

bool AtomicFile::State::Write(std::span<const std::uint8_t> bytes) {
  switch (mode_) {
    case Mode::Closed:
      return false;
    case Mode::Direct:
      return WriteAllAt(fd_.Get(), bytes, -1);
    case Mode::Unnamed:
    case Mode::Temporary:
      break;
  }
  if (!WriteAllAt(fd_.Get(), bytes, static_cast<off_t>(offset_))) return false;
  offset_ += bytes.size();
  return true;
}

// Gives an unnamed file a temporary name of its own beside the destination.
bool AtomicFile::State::NameTemporary() {
  if (mode_ != Mode::Unnamed) return !temporary_.empty();
  std::string folder;
  std::string name;
  SplitPath(destination_, folder, name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string named;
    if (!CreateTemporary(folder, name, named).Valid()) return false;
    unlink(named.c_str());
    if (NameUnnamed(fd_.Get(), named)) {
      temporary_ = named;
      mode_ = Mode::Temporary;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

AtomicFile::Committed AtomicFile::State::PlaceTemporary() {
  // A dangling link's target this writer made holds nothing to keep.
  struct stat st {};
  const bool ownTarget = !created_.empty() && lstat(created_.c_str(), &st) == 0 && st.st_dev == createdDevice_ &&
                         st.st_ino == createdInode_ && st.st_size == 0;
  if (replace_ || ownTarget) {
    if (!NameTemporary() || rename(temporary_.c_str(), destination_.c_str()) != 0) return Committed::Failed;
    temporary_.clear();
    return Committed::Done;
  }
  if (mode_ == Mode::Unnamed) {
    if (NameUnnamed(fd_.Get(), destination_)) return Committed::Done;
    if (NameWasTaken()) {
      return PlaceBeside(Kept(), [&](const std::string& n) { return NameUnnamed(fd_.Get(), n); }, keptAs_)
                 ? Committed::Taken
                 : Committed::Failed;
    }
    if (!NameTemporary()) return Committed::Failed;
  }
  if (MoveWithoutReplacing(temporary_, destination_)) {
    temporary_.clear();
    return Committed::Done;
  }
  if (!NameWasTaken()) return Committed::Failed;
  if (!PlaceBeside(Kept(), [&](const std::string& n) { return MoveWithoutReplacing(temporary_, n); }, keptAs_)) {
    return Committed::Failed;
  }
  temporary_.clear();
  return Committed::Taken;
}

AtomicFile::Committed AtomicFile::State::Commit() {
  switch (mode_) {
    case Mode::Closed:
      return Committed::Failed;
    case Mode::Direct: {
      // Devices and FIFOs may not support fsync; only a real failure counts.
      const bool synced = fsync(fd_.Get()) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
      const bool closed = close(fd_.Release()) == 0;
      mode_ = Mode::Closed;
      committed_ = synced && closed;
      return committed_ ? Committed::Done : Committed::Failed;
    }
    case Mode::Unnamed:
    case Mode::Temporary:
      break;
  }
  if (fsync(fd_.Get()) != 0) return Committed::Failed;
  const Committed placed = PlaceTemporary();
  if (placed == Committed::Failed) {
    // Every byte is on the disk: the image is never thrown away, but kept
    // under a name of its own, which the caller gives the user.
    const int err = errno;
    keptAs_.clear();
    if (NameTemporary()) keptAs_ = temporary_;
    errno = err;
    return Committed::Failed;
  }
  committed_ = true;
  // Closed here, not by the owner, so that a failing close is seen.
  const bool closed = close(fd_.Release()) == 0;
  SyncFolderOf(destination_);
  Discard();
  if (!closed) return Committed::Failed;
  return placed;
}

void AtomicFile::State::Discard() {
  fd_.Reset();
  if (!temporary_.empty() && temporary_ != keptAs_) unlink(temporary_.c_str());
  temporary_.clear();
  // A target created for a dangling link goes again, unless something else
  // has taken its name meanwhile.
  struct stat st {};
  if (!created_.empty() && !committed_ && lstat(created_.c_str(), &st) == 0 &&
      st.st_dev == createdDevice_ && st.st_ino == createdInode_) {
    unlink(created_.c_str());
  }
  created_.clear();
  mode_ = Mode::Closed;
  offset_ = 0;
}

}  // namespace morvane
