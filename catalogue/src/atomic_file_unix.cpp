// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace morvane {

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name under which the file open on `fd` can be replaced: `path` itself,
// or the target of its final symbolic link. The kernel has already decided
// whether that link may be followed (it opened it); the name found here must
// lead to the very file it opened.
bool NameOfOpenedFile(const std::string& path, const struct stat& opened, std::string& name) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  name = path;
  if (S_ISLNK(st.st_mode)) {
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
    if (!resolved) return false;
    name = resolved.get();
    if (lstat(name.c_str(), &st) != 0) return false;
  }
  return SameFile(st, opened);
}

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

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    // assign(count, char): GCC 12 at -O3 takes a literal here for an
    // overlapping copy (-Wrestrict) that cannot happen.
    folder.assign(1, '.');
    name = path;
  } else {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// Opens a fresh temporary file beside the destination. The kernel applies the
// umask (and any default ACL) to mode 0666, so the file ends up with the
// permissions a plain create would have given it.
int CreateTemporary(const std::string& folder, const std::string& name, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  // A short prefix of the name keeps the temporary name within NAME_MAX.
  const std::string stem = (folder == "/" ? "/" : folder + "/") + "." + name.substr(0, 64);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(getpid()),
                  counter.fetch_add(1));
    tempPath = stem + suffix;
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  tempPath.clear();
  return -1;
}

// An unnamed file in `folder`, or -1 with errno set. EOPNOTSUPP, EISDIR or
// EINVAL: the file system (or kernel) has none, and a named one must do.
int CreateUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
  return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Puts the file named `from` at `to` unless something is there: false with
// errno EEXIST then. The kernel's own no-replace calls come first; a file
// system that has neither (FAT through FUSE: link gives EPERM, renameat2
// EINVAL) gets the name claimed by an exclusive create, and the file is
// renamed over that claim while it is still the empty file just made.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  const int claim = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (claim < 0) return false;
  struct stat claimed {};
  const bool known = fstat(claim, &claimed) == 0;
  close(claim);
  struct stat now {};
  if (!known || lstat(to.c_str(), &now) != 0 || !SameFile(now, claimed) || now.st_size != 0) {
    errno = EEXIST;
    return false;
  }
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  const int err = errno;
  if (lstat(to.c_str(), &now) == 0 && SameFile(now, claimed)) unlink(to.c_str());
  errno = err;
  return false;
}

// A name beside `destination` for a new image that may not take its place.
// Returns false when none could be had.
template <typename Place>
bool KeepBeside(const std::string& destination, std::string& kept, Place place) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    kept = destination + (attempt == 0 ? std::string(".new") : ".new" + std::to_string(attempt));
    if (place(kept)) return true;
    if (errno != EEXIST) break;
  }
  kept.clear();
  return false;
}

void SyncFolderOf(const std::string& path) {
  std::string folder;
  std::string name;
  SplitPath(path, folder, name);
  const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    // The file is already in place; a folder that cannot be flushed does not
    // turn the save into a failure.
    if (fsync(dirFd) != 0) {
    }
    close(dirFd);
  }
}

bool NoRoomOrLeave(int error) { return error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT; }

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

AtomicFile::Opened AtomicFile::Open(const std::string& path, bool replace, std::uint64_t reserve) {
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
  int existing = open(path.c_str(), OPEN_FLAGS);
  bool creating = false;
  if (existing < 0) {
    if (errno != ENOENT) return Opened::CannotCreate;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0) {
      if (!S_ISLNK(link.st_mode)) return Opened::CannotCreate;
      // A dangling link: its target is created, as a plain open would.
      existing = open(path.c_str(), OPEN_FLAGS | O_CREAT, 0666);
      if (existing < 0) return Opened::CannotCreate;
      creating = true;
    } else if (errno != ENOENT) {
      return Opened::CannotCreate;
    }
  }

  struct stat st {};
  if (existing >= 0) {
    if (fstat(existing, &st) != 0) {
      const int err = errno;
      close(existing);
      errno = err;
      return Opened::CannotCreate;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or FIFO has nothing to preserve, and renaming over the node
      // would destroy it: write to it directly.
      if (!ClearNonBlocking(existing)) {
        const int err = errno;
        close(existing);
        errno = err;
        return Opened::CannotCreate;
      }
      fd_ = existing;
      mode_ = Mode::Direct;
      return Opened::Ready;
    }
    close(existing);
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
  const bool keeping = existing >= 0 && !creating;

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
  if (fd_ < 0 && NoUnnamedFiles(errno)) {
    fd_ = CreateTemporary(folder, name, temporary_);
    mode_ = Mode::Temporary;
  }
  // The room is taken now, so a full disk shows before any work is done.
  if (fd_ >= 0 && reserve > 0 && fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(reserve)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    const int err = errno;
    Discard();
    errno = err;
  }
  if (fd_ < 0) {
    const int err = errno;
    Discard();
    errno = err;
    return keeping && NoRoomOrLeave(err) ? Opened::CannotReplace : Opened::CannotCreate;
  }
  if (existing >= 0) {
    // The replacement keeps the owner and mode of the file it replaces; an
    // owner change that is not permitted leaves the file the caller's.
    if (fchown(fd_, st.st_uid, st.st_gid) != 0) {
    }
    // A file system without modes (FAT) refuses the call; there is nothing to keep.
    if (fchmod(fd_, st.st_mode & 0777) != 0 && errno != ENOSYS && errno != EPERM && errno != EOPNOTSUPP) {
      const int err = errno;
      Discard();
      errno = err;
      return Opened::CannotCreate;
    }
  }
  return Opened::Ready;
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  switch (mode_) {
    case Mode::Closed:
      return false;
    case Mode::Direct:
      return WriteAllAt(fd_, bytes, -1);
    case Mode::Unnamed:
    case Mode::Temporary:
      break;
  }
  if (!WriteAllAt(fd_, bytes, static_cast<off_t>(offset_))) return false;
  offset_ += bytes.size();
  return true;
}

// Gives the unnamed file open on fd_ the name `name`; fails with EEXIST when
// the name is taken.
bool AtomicFile::NameUnnamed(const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // No /proc: naming the descriptor itself needs a privilege, but may work.
  return linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Gives an unnamed file a temporary name of its own beside the destination.
bool AtomicFile::NameTemporary() {
  if (mode_ != Mode::Unnamed) return !temporary_.empty();
  std::string folder;
  std::string name;
  SplitPath(destination_, folder, name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string named;
    const int probe = CreateTemporary(folder, name, named);
    if (probe < 0) return false;
    close(probe);
    unlink(named.c_str());
    if (NameUnnamed(named)) {
      temporary_ = named;
      mode_ = Mode::Temporary;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

AtomicFile::Committed AtomicFile::PlaceTemporary() {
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
    if (NameUnnamed(destination_)) return Committed::Done;
    if (errno == EEXIST) {
      return KeepBeside(destination_, keptAs_, [&](const std::string& n) { return NameUnnamed(n); })
                 ? Committed::Taken
                 : Committed::Failed;
    }
    if (!NameTemporary()) return Committed::Failed;
  }
  if (MoveWithoutReplacing(temporary_, destination_)) {
    temporary_.clear();
    return Committed::Done;
  }
  if (errno != EEXIST) return Committed::Failed;
  if (!KeepBeside(destination_, keptAs_,
                  [&](const std::string& n) { return MoveWithoutReplacing(temporary_, n); })) {
    return Committed::Failed;
  }
  temporary_.clear();
  return Committed::Taken;
}

AtomicFile::Committed AtomicFile::Commit() {
  switch (mode_) {
    case Mode::Closed:
      return Committed::Failed;
    case Mode::Direct: {
      // Devices and FIFOs may not support fsync; only a real failure counts.
      const bool synced = fsync(fd_) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
      const bool closed = close(fd_) == 0;
      fd_ = -1;
      mode_ = Mode::Closed;
      committed_ = synced && closed;
      return committed_ ? Committed::Done : Committed::Failed;
    }
    case Mode::Unnamed:
    case Mode::Temporary:
      break;
  }
  if (fsync(fd_) != 0) return Committed::Failed;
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
  const int fd = fd_;
  fd_ = -1;
  const bool closed = close(fd) == 0;
  SyncFolderOf(destination_);
  Discard();
  if (!closed) return Committed::Failed;
  return placed;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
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
