// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile destinations for the ROM image writer, one row each: what the user
// is told and what is left on disk. Every row runs in a child process of its
// own, so it may drop root, lower the file-size limit or mount a small file
// system (tmpfs, or a loop image of btrfs, XFS or FAT) in a private mount
// namespace without touching the test run.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/rom_image.h"
#include "scratch_file_system.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr uid_t NOBODY = 65534;
constexpr uid_t STRANGER = 1234;

Bytes Blocks() {
  Bytes b(256 * ROM_BLOCK_SIZE);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / ROM_BLOCK_SIZE);
  return b;
}

Bytes Image() {
  const std::string signature = "QD_RomFtaAMD1";
  const Bytes blocks = Blocks();
  Bytes file(signature.begin(), signature.end());
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

// A previous backup of the same size, and a short file worth keeping.
Bytes Backup() { return Bytes(ROM_SMALL_FILE_SIZE, 0x5A); }
const std::string IMPORTANT = "important";

void Put(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void Put(const fs::path& path, const std::string& text) { Put(path, Bytes(text.begin(), text.end())); }

Bytes Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "name=what" for every entry under `root`, sorted: a file's content is named
// (image, backup, important, empty) or given as its size; a link shows where
// it points; folders, FIFOs and devices show their kind.
std::string Describe(const fs::path& root) {
  static const Bytes image = Image();
  static const Bytes backup = Backup();
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.lexically_relative(root).string();
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) continue;
    std::string what;
    if (S_ISLNK(st.st_mode)) {
      what = "->" + fs::read_symlink(p).filename().string();
    } else if (S_ISDIR(st.st_mode)) {
      what = "folder";
    } else if (S_ISFIFO(st.st_mode)) {
      what = "fifo";
    } else if (S_ISCHR(st.st_mode)) {
      what = "device";
    } else if (p.filename() == "filler") {
      what = "filler";
    } else {
      const Bytes content = Get(p);
      what = content == image                                  ? "image"
             : content == backup                               ? "backup"
             : content == Bytes(IMPORTANT.begin(), IMPORTANT.end()) ? IMPORTANT
             : content.empty()                                 ? "empty"
                                                               : std::to_string(content.size()) + " bytes";
    }
    entries[name] = what;
  }
  std::string all;
  for (const auto& [name, what] : entries) all += (all.empty() ? "" : " ") + name + "=" + what;
  return all;
}

struct RecordingMessages : RomMessages {
  void ShowMessage(const std::string& text) override { shown += (shown.empty() ? "" : "|") + text; }
  std::string shown;
};

enum class Needs { Nothing, Root, ProtectedSymlinks };

struct Destination {
  const char* name;
  Needs needs;
  // Builds the scene under the folder and returns the destination path.
  std::function<std::string(const fs::path& dir)> setup;
  uid_t runAs;                 // 0: as the test runs
  const char* mountSmall;      // mounts a file system of this size on dir/small first; nullptr: none
  rlim_t fileSizeLimit;        // 0: none
  bool readerLeaves;           // a reader on the FIFO reads a little and goes away
  const char* message;         // "" for none
  const char* remains;
  FileSystem fileSystem = FileSystem::Tmpfs;  // of dir/small
  bool replace = true;                        // false: as morvane-cli without --force
  std::function<void(const fs::path& dir)> duringRead = {};  // after the open, whatever it gave; before the save
};

void PrintTo(const Destination& d, std::ostream* os) { *os << d.name; }

bool ProtectedSymlinks() {
  std::ifstream in("/proc/sys/fs/protected_symlinks");
  int value = 0;
  return (in >> value) && value != 0;
}

// Reads from the FIFO until the first bytes come, then closes it.
void ReadALittleAndLeave(int fd) {
  char buffer[64];
  for (int i = 0; i < 5000; ++i) {
    if (read(fd, buffer, sizeof buffer) > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(fd);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The row in a child: the message shown (the folder's path as DIR), a tab,
// then Describe of the folder; or "skip: " and why the machine cannot run it.
std::string RunRow(const Destination& row, const fs::path& dir, const fs::path& images) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    std::string out;
    [&] {
      if (row.mountSmall != nullptr) {
        const std::string cannot = MountScratch(row.fileSystem, row.mountSmall, dir / "small", images);
        if (!cannot.empty()) {
          out = "skip: " + cannot;
          return;
        }
      }
      const std::string path = row.setup(dir);
      // As the program does at start-up: a write fails instead of killing it.
      signal(SIGPIPE, SIG_IGN);
      signal(SIGXFSZ, SIG_IGN);
      std::thread reader;
      if (row.readerLeaves) {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        reader = std::thread(ReadALittleAndLeave, fd);
      }
      if (row.runAs != 0 && (setgid(row.runAs) != 0 || setuid(row.runAs) != 0)) {
        out = "cannot drop root";
        return;
      }
      if (row.fileSizeLimit != 0) {
        const rlimit limit{row.fileSizeLimit, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      RecordingMessages messages;
      const Bytes blocks = Blocks();
      RomImageFile file;
      const auto replace = row.replace ? RomImageFile::Replace::Allowed : RomImageFile::Replace::Never;
      bool written = file.Open(path, replace, messages);
      if (row.duringRead) row.duringRead(dir);
      written = written && file.Save(0, blocks, messages);
      if (reader.joinable()) reader.join();
      if (written != messages.shown.empty()) messages.shown += " (result disagrees)";
      out = ReplaceAll(messages.shown, dir.string(), "DIR") + "\t" + Describe(dir);
    }();
    if (row.mountSmall != nullptr) UnmountScratch(dir / "small");
    const ssize_t n = write(pipeFds[1], out.data(), out.size());
    _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) result += " (child killed by signal " + std::to_string(WTERMSIG(status)) + ")";
  return result;
}

class DestinationTest : public ::testing::TestWithParam<Destination> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path.empty());
    dir_ = temp_.path;
    images_ = dir_.string() + "-images";
    // Reachable by the unprivileged user some rows run as.
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(images_, ec);
  }
  TempDir temp_{"rom-destination"};
  fs::path dir_;
  fs::path images_;  // loop images, outside the folder the rows describe
};

TEST_P(DestinationTest, ShowsTheMessageAndLeavesTheExpectedFiles) {
  const Destination& row = GetParam();
  if ((row.needs == Needs::Root || row.runAs != 0 || row.mountSmall != nullptr) && geteuid() != 0) {
    GTEST_SKIP() << "needs root to change user, owner or mounts";
  }
  if (row.needs == Needs::ProtectedSymlinks && !ProtectedSymlinks()) {
    GTEST_SKIP() << "fs.protected_symlinks is 0 here: the kernel follows every link, so this row shows nothing";
  }
  if (row.needs == Needs::ProtectedSymlinks && geteuid() != 0) GTEST_SKIP() << "needs root to own a foreign link";

  const std::string outcome = RunRow(row, dir_, images_);
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  const auto tab = outcome.find('\t');
  ASSERT_NE(tab, std::string::npos) << outcome;
  EXPECT_EQ(outcome.substr(0, tab), row.message);
  EXPECT_EQ(outcome.substr(tab + 1), row.remains);
}

std::string In(const fs::path& dir, const std::string& name) { return (dir / name).string(); }

// A folder the unprivileged user owns, holding a backup it may write.
std::string NobodysBackup(const fs::path& dir, mode_t folderMode) {
  fs::create_directory(dir / "own");
  Put(dir / "own/rom.bin", Backup());
  chown((dir / "own/rom.bin").c_str(), NOBODY, NOBODY);
  chown((dir / "own").c_str(), NOBODY, NOBODY);
  chmod((dir / "own").c_str(), folderMode);
  return In(dir, "own/rom.bin");
}

// A backup, a copy of it sharing its blocks, and the file system filled up
// to about 380 KiB free: room for neither a new image nor an overwrite.
std::string ReflinkedBackupWith380KiBFree(const fs::path& d) {
  Put(d / "small/rom.bin", Backup());
  const std::string copy = "cp --reflink=always '" + (d / "small/rom.bin").string() + "' '" +
                           (d / "small/keep-2023.bin").string() + "'";
  if (std::system(copy.c_str()) != 0) return "reflink copy failed";
  if (!FillUp(d / "small", 380 * 1024)) return "filling the small file system was refused";
  return In(d, "small/rom.bin");
}

const Destination ROWS[] = {
    {"NewFile", Needs::Nothing, [](const fs::path& d) { return In(d, "rom.bin"); }, 0, nullptr, 0, false, "",
     "rom.bin=image"},
    {"ExistingBackupReplaced", Needs::Nothing,
     [](const fs::path& d) {
       Put(d / "rom.bin", Backup());
       return In(d, "rom.bin");
     },
     0, nullptr, 0, false, "", "rom.bin=image"},
    {"Directory", Needs::Nothing,
     [](const fs::path& d) {
       fs::create_directory(d / "rom.bin");
       return In(d, "rom.bin");
     },
     0, nullptr, 0, false, "create file error!", "rom.bin=folder"},
    {"MissingFolder", Needs::Nothing, [](const fs::path& d) { return In(d, "missing/rom.bin"); }, 0, nullptr, 0,
     false, "create file error!", ""},
    {"FifoWithoutReader", Needs::Nothing,
     [](const fs::path& d) {
       mkfifo((d / "rom.bin").c_str(), 0600);
       return In(d, "rom.bin");
     },
     0, nullptr, 0, false, "create file error!", "rom.bin=fifo"},
    {"FifoWhoseReaderLeaves", Needs::Nothing,
     [](const fs::path& d) {
       mkfifo((d / "rom.bin").c_str(), 0600);
       return In(d, "rom.bin");
     },
     0, nullptr, 0, true, "write file error!", "rom.bin=fifo"},
    {"FullDevice", Needs::Root,
     [](const fs::path& d) {
       struct stat st {};
       stat("/dev/full", &st);
       mknod((d / "full").c_str(), S_IFCHR | 0666, st.st_rdev);
       return In(d, "full");
     },
     0, nullptr, 0, false, "write file error F1!", "full=device"},
    {"NullDevice", Needs::Root,
     [](const fs::path& d) {
       struct stat st {};
       stat("/dev/null", &st);
       mknod((d / "null").c_str(), S_IFCHR | 0666, st.st_rdev);
       return In(d, "null");
     },
     0, nullptr, 0, false, "", "null=device"},
    {"SymlinkLoop", Needs::Nothing,
     [](const fs::path& d) {
       fs::create_symlink(d / "b.bin", d / "a.bin");
       fs::create_symlink(d / "a.bin", d / "b.bin");
       return In(d, "a.bin");
     },
     0, nullptr, 0, false, "create file error!", "a.bin=->b.bin b.bin=->a.bin"},
    {"DanglingLinkCreatesItsTarget", Needs::Nothing,
     [](const fs::path& d) {
       fs::create_symlink(d / "target.bin", d / "rom.bin");
       return In(d, "rom.bin");
     },
     0, nullptr, 0, false, "", "rom.bin=->target.bin target.bin=image"},
    {"DanglingLinkIntoAMissingFolder", Needs::Nothing,
     [](const fs::path& d) {
       fs::create_symlink(d / "missing/target.bin", d / "rom.bin");
       return In(d, "rom.bin");
     },
     0, nullptr, 0, false, "create file error!", "rom.bin=->target.bin"},
    {"LinkToABackupReplacesTheTarget", Needs::Nothing,
     [](const fs::path& d) {
       Put(d / "target.bin", Backup());
       fs::create_symlink(d / "target.bin", d / "rom.bin");
       return In(d, "rom.bin");
     },
     0, nullptr, 0, false, "", "rom.bin=->target.bin target.bin=image"},
    {"ForeignLinkInAStickyFolderIsRefused", Needs::ProtectedSymlinks,
     [](const fs::path& d) {
       Put(d / "important.txt", IMPORTANT);
       fs::create_directory(d / "shared");
       chmod((d / "shared").c_str(), 01777);
       fs::create_symlink(d / "important.txt", d / "shared/rom.bin");
       lchown((d / "shared/rom.bin").c_str(), STRANGER, STRANGER);
       return In(d, "shared/rom.bin");
     },
     0, nullptr, 0, false, "create file error!",
     "important.txt=important shared=folder shared/rom.bin=->important.txt"},
    {"OwnLinkInAStickyFolderIsFollowed", Needs::ProtectedSymlinks,
     [](const fs::path& d) {
       Put(d / "important.txt", IMPORTANT);
       fs::create_directory(d / "shared");
       chmod((d / "shared").c_str(), 01777);
       fs::create_symlink(d / "important.txt", d / "shared/rom.bin");
       return In(d, "shared/rom.bin");
     },
     0, nullptr, 0, false, "", "important.txt=image shared=folder shared/rom.bin=->important.txt"},
    {"LinkToAFileTheUserMayNotWrite", Needs::Root,
     [](const fs::path& d) {
       Put(d / "important.txt", IMPORTANT);
       fs::create_directory(d / "own");
       chown((d / "own").c_str(), NOBODY, NOBODY);
       fs::create_symlink(d / "important.txt", d / "own/rom.bin");
       return In(d, "own/rom.bin");
     },
     NOBODY, nullptr, 0, false, "create file error!", "important.txt=important own=folder own/rom.bin=->important.txt"},
    {"ReadOnlyFile", Needs::Root,
     [](const fs::path& d) {
       const std::string path = NobodysBackup(d, 0755);
       chmod(path.c_str(), 0444);
       return path;
     },
     NOBODY, nullptr, 0, false, "create file error!", "own=folder own/rom.bin=backup"},
    // An existing file is never written in place: that would change every
    // other name of it too, and the old content would be gone if the write failed.
    {"ReadOnlyFolderKeepsTheBackupAndItsOtherName", Needs::Root,
     [](const fs::path& d) {
       const std::string path = NobodysBackup(d, 0555);
       link(path.c_str(), (d / "own/keep-2023.bin").c_str());
       return path;
     },
     NOBODY, nullptr, 0, false, "write file error!", "own=folder own/keep-2023.bin=backup own/rom.bin=backup"},
    {"ReadOnlyFolderNewFile", Needs::Root,
     [](const fs::path& d) {
       NobodysBackup(d, 0555);
       return In(d, "own/new.bin");
     },
     NOBODY, nullptr, 0, false, "create file error!", "own=folder own/rom.bin=backup"},
    // In place only when the image is sure to fit in what the old file holds.
    {"ReadOnlyFolderKeepsASmallerFile", Needs::Root,
     [](const fs::path& d) {
       const std::string path = NobodysBackup(d, 0755);
       Put(path, IMPORTANT);
       chmod((d / "own").c_str(), 0555);
       return path;
     },
     NOBODY, nullptr, 0, false, "write file error!", "own=folder own/rom.bin=important"},
    {"ReadOnlyFolderWithAFileSizeLimitKeepsTheBackup", Needs::Root,
     [](const fs::path& d) { return NobodysBackup(d, 0555); }, NOBODY, nullptr, 500'000, false, "write file error!",
     "own=folder own/rom.bin=backup"},
    // The room is taken before anything is read, so a full disk shows at once.
    {"FullFileSystemNewFile", Needs::Root, [](const fs::path& d) { return In(d, "small/rom.bin"); }, 0, "512k", 0,
     false, "create file error!", "small=folder"},
    {"FullFileSystemKeepsABackupOfTheSameSizeAndItsOtherName", Needs::Root,
     [](const fs::path& d) {
       Put(d / "small/rom.bin", Backup());
       link((d / "small/rom.bin").c_str(), (d / "small/keep-2023.bin").c_str());
       return In(d, "small/rom.bin");
     },
     0, "1100k", 0, false, "write file error!", "small=folder small/keep-2023.bin=backup small/rom.bin=backup"},
    {"FullFileSystemLeavesABackupMovedAwayDuringTheRead", Needs::Root,
     [](const fs::path& d) {
       Put(d / "small/rom.bin", Backup());
       return In(d, "small/rom.bin");
     },
     0, "1100k", 0, false, "write file error!", "small=folder small/moved.bin=backup", FileSystem::Tmpfs, true,
     [](const fs::path& d) { fs::rename(d / "small/rom.bin", d / "small/moved.bin"); }},
    // Copy-on-write: overwriting a block needs a new one, so no old file is
    // ever sure to take a new image in place. The copy shares the backup's extents.
    {"CopyOnWriteBtrfsKeepsTheBackupAndItsReflinkedCopy", Needs::Root, ReflinkedBackupWith380KiBFree, 0, "128M", 0,
     false, "write file error!", "small=folder small/filler=filler small/keep-2023.bin=backup small/rom.bin=backup",
     FileSystem::Btrfs},
    {"CopyOnWriteXfsKeepsTheBackupAndItsReflinkedCopy", Needs::Root, ReflinkedBackupWith380KiBFree, 0, "300M", 0,
     false, "write file error!", "small=folder small/filler=filler small/keep-2023.bin=backup small/rom.bin=backup",
     FileSystem::Xfs},
    // FAT has neither hard links nor a rename that refuses to replace (through
    // FUSE); without leave to replace the image still gets its name.
    {"FatWithoutForceGetsTheImage", Needs::Root, [](const fs::path& d) { return In(d, "small/rom.bin"); }, 0, "8M",
     0, false, "", "small=folder small/rom.bin=image", FileSystem::Fat, false},
    {"FatWithoutForceKeepsAFileThatAppearedMeanwhile", Needs::Root,
     [](const fs::path& d) { return In(d, "small/rom.bin"); }, 0, "8M", 0, false,
     "DIR/small/rom.bin was created by someone else meanwhile and is left as it is; the image is in "
     "DIR/small/rom.bin.new",
     "small=folder small/rom.bin=important small/rom.bin.new=image", FileSystem::Fat, false,
     [](const fs::path& d) { Put(d / "small/rom.bin", IMPORTANT); }},
    {"FatWithForceReplacesTheBackup", Needs::Root,
     [](const fs::path& d) {
       Put(d / "small/rom.bin", Backup());
       return In(d, "small/rom.bin");
     },
     0, "8M", 0, false, "", "small=folder small/rom.bin=image", FileSystem::Fat},
    {"FullFileSystemKeepsASmallerFile", Needs::Root,
     [](const fs::path& d) {
       Put(d / "small/rom.bin", IMPORTANT);
       return In(d, "small/rom.bin");
     },
     0, "1000k", 0, false, "write file error!", "small=folder small/rom.bin=important"},
    {"FileSizeLimitKeepsTheBackup", Needs::Nothing,
     [](const fs::path& d) {
       Put(d / "rom.bin", Backup());
       return In(d, "rom.bin");
     },
     0, nullptr, 500'000, false, "write file error!", "rom.bin=backup"},
    {"FileSizeLimitNewFile", Needs::Nothing, [](const fs::path& d) { return In(d, "rom.bin"); }, 0, nullptr, 5,
     false, "create file error!", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, DestinationTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Destination>& row) { return std::string(row.param.name); });

}  // namespace

}  // namespace morvane
