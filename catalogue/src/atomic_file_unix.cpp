// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/resource.h>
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

// A name beside `destination` for a new image that may not take its place.
// Returns false when none could be had.
template <typename MakeLink>
bool KeepBeside(const std::string& destination, std::string& kept, MakeLink makeLink) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    kept = destination + (attempt == 0 ? std::string(".new") : ".new" + std::to_string(attempt));
    if (makeLink(kept)) return true;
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

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::string& path, bool replace, std::uint64_t reserve) {
  Discard();
  committed_ = false;
  replace_ = replace;
  keptAs_.clear();
  size_ = 0;
  if (path.empty()) return false;

  // Whatever is there is opened as it stands, without creating: the kernel
  // decides whether a final symbolic link may be followed (protected links in
  // sticky folders), and whether the file may be written. O_NONBLOCK makes a
  // FIFO without a reader fail here instead of hanging the program.
  constexpr int OPEN_FLAGS = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  existing_ = open(path.c_str(), OPEN_FLAGS);
  bool creating = false;
  if (existing_ < 0) {
    if (errno != ENOENT) return false;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0) {
      if (!S_ISLNK(link.st_mode)) return false;
      // A dangling link: its target is created, as a plain open would.
      existing_ = open(path.c_str(), OPEN_FLAGS | O_CREAT, 0666);
      if (existing_ < 0) return false;
      creating = true;
    } else if (errno != ENOENT) {
      return false;
    }
  }

  std::string folder;
  std::string name;
  struct stat st {};
  if (existing_ >= 0) {
    if (fstat(existing_, &st) != 0) {
      Discard();
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or FIFO has nothing to preserve, and renaming over the node
      // would destroy it: write to it directly.
      if (!ClearNonBlocking(existing_)) {
        Discard();
        return false;
      }
      fd_ = existing_;
      existing_ = -1;
      mode_ = Mode::Direct;
      return true;
    }
    if (!NameOfOpenedFile(path, st, destination_)) {
      Discard();
      return false;
    }
    if (creating) {
      created_ = destination_;
      createdDevice_ = st.st_dev;
      createdInode_ = st.st_ino;
      // A file this writer has just made holds nothing worth keeping.
      mode_ = Mode::InPlace;
      return true;
    }
    existingSize_ = static_cast<std::uint64_t>(st.st_size);
    existingAllocated_ = static_cast<std::uint64_t>(st.st_blocks) * 512;
  } else {
    destination_ = path;
  }

  SplitPath(destination_, folder, name);
  if (name.empty() || name == "." || name == "..") {
    Discard();
    return false;
  }
  fd_ = CreateUnnamed(folder);
  mode_ = Mode::Unnamed;
  if (fd_ < 0 && NoUnnamedFiles(errno)) {
    fd_ = CreateTemporary(folder, name, temporary_);
    mode_ = Mode::Temporary;
  }
  if (fd_ < 0) {
    mode_ = Mode::Closed;
    // A folder that takes no new file, while the file itself may be written:
    // the file may still be written in place, if the content proves to fit.
    if (existing_ >= 0 && (errno == EACCES || errno == EPERM)) {
      mode_ = Mode::InPlace;
      return true;
    }
    Discard();
    return false;
  }
  // The room is taken now, so a full disk shows before any work is done.
  if (reserve > 0 && fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(reserve)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    if (existing_ < 0) {
      Discard();
      return false;
    }
    close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    mode_ = Mode::InPlace;
    return true;
  }
  if (existing_ >= 0) {
    // The replacement keeps the owner and mode of the file it replaces; an
    // owner change that is not permitted leaves the file the caller's.
    if (fchown(fd_, st.st_uid, st.st_gid) != 0) {
    }
    if (fchmod(fd_, st.st_mode & 0777) != 0) {
      Discard();
      return false;
    }
  }
  return true;
}

bool AtomicFile::InPlaceIsSafe() const {
  // Nothing may need new room or pass the size limit: then the only write
  // that can fail is one that fails for any file, and a file this writer
  // created holds nothing to lose.
  if (!created_.empty()) return true;
  if (!replace_) return false;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size_ > limit.rlim_cur) {
    return false;
  }
  return existingSize_ >= size_ && existingAllocated_ >= size_;
}

bool AtomicFile::Begin(std::uint64_t size) {
  size_ = size;
  if (mode_ == Mode::InPlace && !InPlaceIsSafe()) {
    Discard();
    return false;
  }
  return mode_ != Mode::Closed;
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  switch (mode_) {
    case Mode::Closed:
      return false;
    case Mode::InPlace:
      return WriteInPlace(bytes);
    case Mode::Direct:
      return WriteAllAt(fd_, bytes, -1);
    case Mode::Unnamed:
    case Mode::Temporary:
      break;
  }
  written_.push_back(bytes);
  std::uint64_t done = 0;
  for (const auto& part : written_) done += part.size();
  if (WriteAllAt(fd_, bytes, static_cast<off_t>(done - bytes.size()))) return true;
  // No room for a second copy: the existing file is overwritten instead, when
  // that is sure to succeed.
  const bool noRoom = errno == ENOSPC || errno == EDQUOT;
  if (noRoom && existing_ >= 0 && InPlaceIsSafe()) return SwitchToInPlace();
  return false;
}

bool AtomicFile::SwitchToInPlace() {
  close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  mode_ = Mode::InPlace;
  const std::vector<std::span<const std::uint8_t>> parts = std::move(written_);
  written_.clear();
  for (const auto& part : parts) {
    if (!WriteInPlace(part)) return false;
  }
  return true;
}

bool AtomicFile::WriteInPlace(std::span<const std::uint8_t> bytes) {
  if (!WriteAllAt(existing_, bytes, static_cast<off_t>(offset_))) return false;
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

AtomicFile::Committed AtomicFile::PlaceTemporary() {
  if (mode_ == Mode::Unnamed) {
    if (!replace_) {
      if (NameUnnamed(destination_)) return Committed::Done;
      if (errno != EEXIST) return Committed::Failed;
      return KeepBeside(destination_, keptAs_, [&](const std::string& n) { return NameUnnamed(n); })
                 ? Committed::Taken
                 : Committed::Failed;
    }
    // A name of its own first, then one rename over the destination.
    std::string folder;
    std::string name;
    SplitPath(destination_, folder, name);
    std::string named;
    for (int attempt = 0; attempt < 100 && named.empty(); ++attempt) {
      const int probe = CreateTemporary(folder, name, named);
      if (probe < 0) return Committed::Failed;
      close(probe);
      unlink(named.c_str());
      if (!NameUnnamed(named)) {
        if (errno != EEXIST) return Committed::Failed;
        named.clear();
      }
    }
    if (named.empty()) return Committed::Failed;
    temporary_ = named;
  }
  if (replace_) return rename(temporary_.c_str(), destination_.c_str()) == 0 ? Committed::Done : Committed::Failed;
  // link() never replaces; a file system without hard links may still
  // rename without replacing.
  if (link(temporary_.c_str(), destination_.c_str()) == 0) return Committed::Done;
  if (errno == EEXIST) {
    return KeepBeside(destination_, keptAs_, [&](const std::string& n) { return link(temporary_.c_str(), n.c_str()) == 0; })
               ? Committed::Taken
               : Committed::Failed;
  }
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, destination_.c_str(), RENAME_NOREPLACE) == 0) {
    temporary_.clear();
    return Committed::Done;
  }
  if (errno == EEXIST) {
    return KeepBeside(destination_, keptAs_, [&](const std::string& n) {
             return renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, n.c_str(), RENAME_NOREPLACE) == 0;
           })
               ? (temporary_.clear(), Committed::Taken)
               : Committed::Failed;
  }
#endif
  return Committed::Failed;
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
    case Mode::InPlace: {
      // An older, longer file is cut to the new length only once every new byte is in.
      if (ftruncate(existing_, static_cast<off_t>(offset_)) != 0 || fsync(existing_) != 0) return Committed::Failed;
      const int fd = existing_;
      existing_ = -1;
      if (close(fd) != 0) return Committed::Failed;
      mode_ = Mode::Closed;
      committed_ = true;
      return Committed::Done;
    }
    case Mode::Unnamed:
    case Mode::Temporary:
      break;
  }
  if (fsync(fd_) != 0) return Committed::Failed;
  const Committed placed = PlaceTemporary();
  // Once named (in place or beside it), the content stays; the temporary
  // name, if any, goes.
  if (placed == Committed::Failed) return placed;
  committed_ = true;
  if (!temporary_.empty() && placed == Committed::Taken) unlink(temporary_.c_str());
  if (!temporary_.empty() && !replace_) unlink(temporary_.c_str());
  const int fd = fd_;
  fd_ = -1;
  const bool closed = close(fd) == 0;
  SyncFolderOf(destination_);
  mode_ = Mode::Closed;
  temporary_.clear();
  Discard();
  if (!closed) return Committed::Failed;
  return placed;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (existing_ >= 0) {
    close(existing_);
    existing_ = -1;
  }
  if (!temporary_.empty() && !committed_) unlink(temporary_.c_str());
  temporary_.clear();
  // A target created for a dangling link goes again, unless something else
  // has taken its name meanwhile.
  struct stat st {};
  if (!created_.empty() && !committed_ && lstat(created_.c_str(), &st) == 0 &&
      st.st_dev == createdDevice_ && st.st_ino == createdInode_) {
    unlink(created_.c_str());
  }
  created_.clear();
  written_.clear();
  mode_ = Mode::Closed;
  offset_ = 0;
}

}  // namespace morvane
