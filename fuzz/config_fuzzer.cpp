// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file loaded and saved through a real folder, as the program
// does at start and exit. The input chooses what "Tovel.cfg" is (missing, a
// file of any size and mode, a link to a file, to nothing, to a FIFO or to a
// folder, a FIFO with or without a reader, empty or full, a folder), its
// bytes, the folder's mode and the value saved. Neither call may block;
// loading reads the first four bytes of a regular file and nothing else;
// saving never changes a file that is not a regular one, follows a link only
// to a file no larger than a setting (or to none), and leaves a file it may
// write holding exactly the four bytes or, with a message, as it was.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/port_settings.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace morvane;

namespace {

namespace fs = std::filesystem;

// A call that has not returned after this long is taken as blocked for ever.
constexpr auto BLOCKED_AFTER = std::chrono::seconds(3);
std::atomic<std::int64_t> deadline{0};  // steady clock, ns; 0 when no call runs

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void StartWatchdog() {
  std::thread([] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::int64_t due = deadline.load();
      if (due != 0 && Now() > due) {
        std::fputs("config: Load or Save blocked\n", stderr);
        std::abort();
      }
    }
  }).detach();
}

template <typename Call>
void Unblocked(Call call) {
  deadline = Now() + std::chrono::duration_cast<std::chrono::nanoseconds>(BLOCKED_AFTER).count();
  call();
  deadline = 0;
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    char name[] = "/tmp/morvane-config-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(name) != nullptr);
    std::atexit([] {
      std::error_code error;
      fs::permissions(Folder(), fs::perms::owner_all, error);
      fs::remove_all(Folder(), error);
    });
    StartWatchdog();
    return fs::path(name);
  }();
  return folder;
}

// What a path holds, compared before and after a save.
struct Snapshot {
  fs::file_type type = fs::file_type::not_found;
  std::optional<std::vector<std::uint8_t>> bytes;  // a regular file's content
  std::uintmax_t size = 0;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const fs::path& path) {
  Snapshot snapshot;
  std::error_code error;
  snapshot.type = fs::symlink_status(path, error).type();
  if (snapshot.type != fs::file_type::regular) return snapshot;
  snapshot.size = fs::file_size(path, error);
  // Only the head is compared; a large file's tail is a hole of zeros.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    // A write-only file: made readable for the look and put back.
    struct stat st {};
    FUZZ_CHECK(lstat(path.c_str(), &st) == 0 && chmod(path.c_str(), st.st_mode | S_IRUSR) == 0);
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    FUZZ_CHECK(fd >= 0 && chmod(path.c_str(), st.st_mode & 07777) == 0);
  }
  std::vector<std::uint8_t> head(256);
  const ssize_t n = read(fd, head.data(), head.size());
  close(fd);
  FUZZ_CHECK(n >= 0);
  head.resize(static_cast<std::size_t>(n));
  snapshot.bytes = std::move(head);
  return snapshot;
}

std::size_t Queued(int fd) {
  int n = 0;
  FUZZ_CHECK(ioctl(fd, FIONREAD, &n) == 0);
  return static_cast<std::size_t>(n);
}

enum class Shape { None, File, LinkToFile, LinkToNothing, Fifo, FifoWithReader, LinkToFifo, Folder, LinkToFolder, Count };

std::int32_t FirstFour(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                   std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& folder = Folder();
  FuzzInput in(data, size);
  const auto shape = static_cast<Shape>(in.Byte() % static_cast<int>(Shape::Count));
  const std::uint8_t modes = in.Byte();
  const std::uint8_t sizing = in.Byte();
  std::int32_t saved = 0;
  for (int i = 0; i < 4; ++i) saved = static_cast<std::int32_t>(static_cast<std::uint32_t>(saved) << 8 | in.Byte());
  const auto content = in.Take(in.Byte() % 65);
  const std::vector<std::uint8_t> bytes(content.begin(), content.end());
  // Some files are large: the old file is far longer than four bytes, its
  // tail a hole of zeros.
  const std::size_t fileSize = bytes.size() + (sizing % 4 == 0 ? std::size_t{sizing} << 14 : 0);
  std::vector<std::uint8_t> head(bytes);
  head.resize(std::min<std::size_t>(std::max<std::size_t>(fileSize, head.size()), 4));

  std::error_code error;
  fs::permissions(folder, fs::perms::owner_all, error);
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());

  const fs::path config = folder / CONFIG_FILE_NAME;
  const fs::path document = folder / "document";  // what a link points at
  auto writeFile = [&](const fs::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    FUZZ_CHECK(ftruncate(fd, static_cast<off_t>(fileSize)) == 0);
    close(fd);
    // Read-only or write-only now and then.
    static constexpr mode_t FILE_MODES[] = {0600, 0644, 0400, 0200, 0000};
    FUZZ_CHECK(chmod(path.c_str(), FILE_MODES[modes % 5]) == 0);
  };
  int fifoFd = -1;
  auto makeFifo = [&](const fs::path& path, bool withReader) {
    FUZZ_CHECK(mkfifo(path.c_str(), 0600) == 0);
    if (!withReader) return;
    // Held open for reading and writing by the target itself: full or not.
    fifoFd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    FUZZ_CHECK(fifoFd >= 0);
    if (sizing % 2 == 0) {
      static const std::vector<std::uint8_t> chunk(65536, 0x5A);
      while (write(fifoFd, chunk.data(), chunk.size()) > 0) {
      }
    } else if (!bytes.empty()) {
      FUZZ_CHECK(write(fifoFd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    }
  };
  switch (shape) {
    case Shape::None:
    case Shape::Count:
      break;
    case Shape::File:
      writeFile(config);
      break;
    case Shape::LinkToFile:
      writeFile(document);
      fs::create_symlink(document, config);
      break;
    case Shape::LinkToNothing:
      fs::create_symlink(document, config);
      break;
    case Shape::Fifo:
      makeFifo(config, false);
      break;
    case Shape::FifoWithReader:
      makeFifo(config, true);
      break;
    case Shape::LinkToFifo:
      makeFifo(document, true);
      fs::create_symlink(document, config);
      break;
    case Shape::Folder:
      fs::create_directory(config);
      break;
    case Shape::LinkToFolder:
      fs::create_directory(document);
      fs::create_symlink(document, config);
      break;
  }
  // Now and then a folder in which nothing new can be made.
  if (modes & 0x80) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, error);

  const Snapshot configBefore = Take(config);
  const Snapshot documentBefore = Take(document);
  const std::size_t queuedBefore = fifoFd >= 0 ? Queued(fifoFd) : 0;
  const bool readable = access(config.c_str(), R_OK) == 0;

  PortSettings settings;
  settings.FixConfigPath(folder.string(), false, '/');
  settings.portIndex = 0x3C3C3C3C;
  Unblocked([&] { settings.Load(); });
  // Loading takes nothing from a FIFO and reads only a regular file's head.
  if (fifoFd >= 0) FUZZ_CHECK(Queued(fifoFd) == queuedBefore);
  if (shape == Shape::File && readable && head.size() == 4) {
    FUZZ_CHECK(settings.portIndex == FirstFour(head));
  } else if (shape == Shape::LinkToFile && readable && head.size() == 4) {
    // Whether a linked file is read is the program's choice.
    FUZZ_CHECK(settings.portIndex == FirstFour(head) || settings.portIndex == 0);
  } else {
    FUZZ_CHECK(settings.portIndex == 0);
  }

  settings.portIndex = saved;
  PortSettings::Stored stored = PortSettings::Stored::Saved;
  Unblocked([&] { stored = settings.Store(); });
  // Any failure is one the program tells the user about.
  const bool told = stored != PortSettings::Stored::Saved;

  const auto u = static_cast<std::uint32_t>(saved);
  const std::vector<std::uint8_t> four = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                          static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  // A file the save may write ends up holding exactly the four bytes, or, with
  // a message, as it was.
  auto savedOrKept = [&](const Snapshot& before, const Snapshot& after) {
    const bool whole = after.type == fs::file_type::regular && after.size == 4 && after.bytes == four;
    return (whole && !told) || (after == before && told);
  };
  // A link leads the save only to a file that holds no more than a setting,
  // or to none: a linked document is never written over.
  const bool followable =
      (shape == Shape::LinkToFile && documentBefore.size <= 4) || shape == Shape::LinkToNothing;
  const Snapshot documentAfter = Take(document);
  FUZZ_CHECK(followable ? savedOrKept(documentBefore, documentAfter) : documentAfter == documentBefore);
  // Nothing goes into a FIFO or a folder.
  if (fifoFd >= 0) FUZZ_CHECK(Queued(fifoFd) == queuedBefore);
  const Snapshot configAfter = Take(config);
  if (configBefore.type == fs::file_type::regular || configBefore.type == fs::file_type::not_found) {
    FUZZ_CHECK(savedOrKept(configBefore, configAfter));
  } else {
    FUZZ_CHECK(configAfter == configBefore);
  }

  if (fifoFd >= 0) close(fifoFd);
  return 0;
}
