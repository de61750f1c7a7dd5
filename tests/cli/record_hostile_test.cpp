// SPDX-License-Identifier: GPL-3.0-or-later
// Service records that cannot be written, through the real morvane-cli
// against the emulator: the read succeeds as it would, its file is written,
// one warning says why the record was not, and the destination is unchanged.

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "catalogue/rom_image.h"
#include "cli_fixture.h"
#include "cli_process.h"

namespace morvane {

namespace {

// What a destination held before the run, to compare after it.
std::string Snapshot(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  std::string text = std::to_string(static_cast<int>(status.type())) + ":";
  if (std::filesystem::is_regular_file(status)) {
    const auto bytes = FileBytes(path);
    text.append(bytes.begin(), bytes.end());
  }
  if (std::filesystem::is_symlink(status)) text += std::filesystem::read_symlink(path).string();
  return text;
}

// A small file system of its own (root only), so that a test can fill it or
// make it read-only. When the mount fails (a normal user, a chroot that
// refuses it) `why` says so, and nothing is filled: the folder is then on the
// machine's own disk.
class SmallFileSystem {
 public:
  static constexpr std::size_t SIZE = 64 * 1024;
  explicit SmallFileSystem(const std::filesystem::path& where) : path(where) {
    std::filesystem::create_directories(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + std::to_string(SIZE)).c_str()) == 0;
    if (!mounted) why = std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
  }
  ~SmallFileSystem() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  bool ReadOnly() {
    return mounted && ::mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                              ("size=" + std::to_string(SIZE)).c_str()) == 0;
  }
  // Writes until the file system is full, never more than twice its size
  // whatever the folder turns out to be on.
  void Fill() {
    if (!mounted) return;
    std::FILE* filler = std::fopen((path / "filler").c_str(), "wb");
    const std::vector<char> block(4096, 'f');
    for (std::size_t written = 0; filler != nullptr && written < 2 * SIZE; written += block.size()) {
      if (std::fwrite(block.data(), 1, block.size(), filler) != block.size() || std::fflush(filler) != 0) break;
    }
    if (filler != nullptr) std::fclose(filler);
  }
  std::filesystem::path path;
  bool mounted = false;
  std::string why;
};

// A whole page of valid-looking lines: on a full tmpfs the next byte needs a page more.
const std::string PAGE_OF_RECORD = std::string(4095, 'x') + "\n";

class RecordHostileTest : public CliTest {};

TEST_F(RecordHostileTest, ARecordThatCannotBeWrittenChangesNothingOfTheRead) {
  struct Row {
    const char* name;
    // Makes the destination in `dir`, returns the --record path and what must stay unchanged.
    std::function<std::pair<std::filesystem::path, std::filesystem::path>(const std::filesystem::path&,
                                                                           std::vector<std::unique_ptr<SmallFileSystem>>&)>
        make;
    const char* reason;  // part of the warning's reason
    rlim_t fileSizeLimit = 0;
  };
  const auto document = [](const std::filesystem::path& at) {
    std::ofstream(at) << "a document that is not a record\n";
    return at;
  };
  const Row rows[] = {
      {"symbolic link to a document",
       [&](const std::filesystem::path& d, auto&) {
         const auto doc = document(d / "letter.txt");
         std::filesystem::create_symlink(doc, d / "record.jsonl");
         return std::pair{d / "record.jsonl", doc};
       },
       "symbolic link"},
      {"hard link to a document",
       [&](const std::filesystem::path& d, auto&) {
         const auto doc = document(d / "letter.txt");
         std::filesystem::create_hard_link(doc, d / "record.jsonl");
         return std::pair{d / "record.jsonl", doc};
       },
       "hard link"},
      {"FIFO",
       [](const std::filesystem::path& d, auto&) {
         ::mkfifo((d / "record.jsonl").c_str(), 0644);
         return std::pair{d / "record.jsonl", d / "record.jsonl"};
       },
       "FIFO"},
      {"device", [](const std::filesystem::path&, auto&) { return std::pair{std::filesystem::path("/dev/full"), std::filesystem::path("/dev/full")}; },
       "device"},
      {"folder",
       [](const std::filesystem::path& d, auto&) {
         std::filesystem::create_directory(d / "record.jsonl");
         return std::pair{d / "record.jsonl", d / "record.jsonl"};
       },
       "Is a directory"},
      {"file size limit",
       [](const std::filesystem::path& d, auto&) {
         std::ofstream(d / "record.jsonl") << std::string(2 * 1024 * 1024, 'x') << "\n";
         return std::pair{d / "record.jsonl", d / "record.jsonl"};
       },
       "ulimit -f", 2 * 1024 * 1024 + 100},
      {"full disk",
       [](const std::filesystem::path& d, auto& mounts) {
         auto& fs = *mounts.emplace_back(std::make_unique<SmallFileSystem>(d / "small"));
         std::ofstream(fs.path / "record.jsonl") << PAGE_OF_RECORD;
         fs.Fill();
         return std::pair{fs.path / "record.jsonl", fs.path / "record.jsonl"};
       },
       "No space left on device"},
      {"read-only file system",
       [](const std::filesystem::path& d, auto& mounts) {
         auto& fs = *mounts.emplace_back(std::make_unique<SmallFileSystem>(d / "small"));
         std::ofstream(fs.path / "record.jsonl") << PAGE_OF_RECORD;
         fs.ReadOnly();
         return std::pair{fs.path / "record.jsonl", fs.path / "record.jsonl"};
       },
       "Read-only file system"},
      {"no permission",
       [](const std::filesystem::path& d, auto&) {
         std::ofstream(d / "record.jsonl") << PAGE_OF_RECORD;
         std::filesystem::permissions(d / "record.jsonl", std::filesystem::perms::owner_read);
         return std::pair{d / "record.jsonl", d / "record.jsonl"};
       },
       "Permission denied"},
  };
  const bool root = ::geteuid() == 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path rowDir = dir / std::to_string(&row - rows);
    std::filesystem::create_directories(rowDir);
    std::vector<std::unique_ptr<SmallFileSystem>> mounts;
    const auto [record, kept] = row.make(rowDir, mounts);
    const bool needsMount = std::string(row.name).find("disk") != std::string::npos ||
                            std::string(row.name).find("read-only") != std::string::npos;
    if (needsMount && (mounts.empty() || !mounts.back()->mounted)) {
      std::printf("[ SKIPPED  ] %s: %s\n", row.name, mounts.empty() ? "no file system of its own" : mounts.back()->why.c_str());
      continue;
    }
    if (root && std::string(row.name) == "no permission") {
      std::printf("[ SKIPPED  ] %s: root writes past the permission bits; needs a user other than root\n", row.name);
      continue;
    }
    const std::string before = Snapshot(kept);
    ReceiverEmulator& receiver = Emulator();
    const std::string rom = (rowDir / "rom.bin").string();
    CliProcess::Options options;
    options.standardErrorToo = true;
    options.fileSizeLimit = row.fileSizeLimit;
    CliProcess cli({"read", rom, "-p", receiver.LinkPath(), "-q", "--record", record.string()}, options);
    EXPECT_EQ(cli.Finish(), 0) << cli.Output();
    EXPECT_EQ(std::filesystem::file_size(rom), ROM_SMALL_FILE_SIZE);
    std::size_t warnings = 0;
    for (std::size_t at = cli.Output().find("service record"); at != std::string::npos;
         at = cli.Output().find("service record", at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, 1u) << cli.Output();
    EXPECT_NE(cli.Output().find("morvane-cli: the service record " + record.string() + " was not written ("),
              std::string::npos) << cli.Output();
    EXPECT_NE(cli.Output().find(row.reason), std::string::npos) << cli.Output();
    EXPECT_EQ(Snapshot(kept), before);
  }
}

}  // namespace

}  // namespace morvane
