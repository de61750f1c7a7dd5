// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile ROM image files to load, one row each: the message the user sees,
// and the file left exactly as it was. Nothing here may hang (a FIFO) or try
// to take gigabytes (a sparse file).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/rom_image.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Keeps every text the loader shows, in order, so a row can require exactly one message and
// compare it whole.
struct Recording : RomMessages {
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// The inner braces close the stream before resizing, so the head is already on disk. When `size`
// differs from the head's length, resize_file grows the file with a hole, so a 16 GiB row needs
// only the head's bytes where the file system has sparse files.
void Put(const fs::path& path, const std::string& head, std::uint64_t size) {
  { std::ofstream(path, std::ios::binary) << head; }
  if (size != head.size()) fs::resize_file(path, size);
}

// lstat does not follow links, so a loop or a dangling link gives its target text, not an error.
// Any file that is not regular gives only its type bits, so a FIFO is never opened and the
// snapshot cannot block. A regular file gives its size and up to its first 64 bytes: the Good row
// gives ROM_SMALL_FILE_SIZE, then the 13 signature bytes and 51 zeros from the hole.
std::string Snapshot(const fs::path& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (!S_ISREG(st.st_mode)) return "mode " + std::to_string(st.st_mode & S_IFMT);
  std::ifstream in(path, std::ios::binary);
  std::string head(64, '\0');
  in.read(head.data(), 64);
  return std::to_string(st.st_size) + " bytes from " + head.substr(0, static_cast<std::size_t>(in.gcount()));
}

// One row of the table: how to make rom.bin, and what loading it must end in.
struct LoadCase {
  const char* name;
  // Makes `path` (dir/rom.bin); false skips the row.
  std::function<bool(const fs::path& dir, const fs::path& path)> setup;
  const char* message;  // "" when the file loads; "OPEN" for "Open file<path> error！"
  // Read only when the row loads, so rows that fail carry -1.
  SoftwareVariant variant;
};

// Lets gtest name a row in its output instead of dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class HostileLoadTest : public ::testing::TestWithParam<LoadCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path.empty());
    dir_ = temp_.path;
  }
  TempDir temp_{"rom-load"};
  fs::path dir_;
};

TEST_P(HostileLoadTest, ShowsTheMessageAndLeavesTheFileAlone) {
  const LoadCase& c = GetParam();
  const fs::path path = dir_ / "rom.bin";
  // Rows whose setup this machine refuses, such as mkfifo or mknod without privilege, skip rather
  // than fail.
  if (!c.setup(dir_, path)) GTEST_SKIP() << "cannot make this kind of file here";
  const std::string before = Snapshot(path);

  Recording messages;
  const std::optional<RomImage> image = LoadRomImage(path.string(), messages);

  // "OPEN" is expanded with this run's path, since the temporary folder differs from run to run.
  const std::string expected = std::string(c.message) == "OPEN" ? "Open file<" + path.string() + "> error！"
                                                                : std::string(c.message);
  if (expected.empty()) {
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(image->variant, c.variant);
  } else {
    EXPECT_FALSE(image.has_value());
    EXPECT_EQ(messages.shown, std::vector<std::string>{expected});
  }
  // Comparing the snapshot from before the load checks that the loader left the file, link or node
  // exactly as it found it.
  EXPECT_EQ(Snapshot(path), before);
}

const std::uint64_t GIB = std::uint64_t{1} << 30;

// 4 GiB plus a valid size keeps the valid size in its low 32 bits, so that row requires the whole
// 64-bit size to be checked.
const LoadCase ROWS[] = {
    {"Good", [](const fs::path&, const fs::path& p) { Put(p, "QD_RomFtaAMD1", ROM_SMALL_FILE_SIZE); return true; },
     "", 0},
    {"Empty", [](const fs::path&, const fs::path& p) { Put(p, "", 0); return true; }, "file size error！", -1},
    {"OneByteShort",
     [](const fs::path&, const fs::path& p) { Put(p, "QD_RomFtaAMD1", ROM_SMALL_FILE_SIZE - 1); return true; },
     "file size error！", -1},
    {"SparseFourGiBPlusAValidSize",
     [](const fs::path&, const fs::path& p) { Put(p, "QD_RomFtaAMD1", 4 * GIB + ROM_SMALL_FILE_SIZE); return true; },
     "file size error！", -1},
    {"SparseSixteenGiB", [](const fs::path&, const fs::path& p) { Put(p, "QD_RomFtaAMD2", 16 * GIB); return true; },
     "file size error！", -1},
    {"UnknownSignature",
     [](const fs::path&, const fs::path& p) { Put(p, "QD_RomFtaAMD3", ROM_LARGE_FILE_SIZE); return true; },
     "file data error！", -1},
    {"SmallFileNamingLargeVariant",
     [](const fs::path&, const fs::path& p) { Put(p, "QD_RomFtaAMD2", ROM_SMALL_FILE_SIZE); return true; },
     "file size error！", -1},
    {"Directory", [](const fs::path&, const fs::path& p) { return fs::create_directory(p); }, "OPEN", -1},
    {"Fifo", [](const fs::path&, const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }, "OPEN", -1},
    {"ZeroDevice",
     [](const fs::path&, const fs::path& p) {
       // Copies /dev/zero's device number into a new character node named rom.bin, giving an
       // endless readable device. Without the privilege mknod needs, the row skips.
       struct stat st {};
       return stat("/dev/zero", &st) == 0 && mknod(p.c_str(), S_IFCHR | 0666, st.st_rdev) == 0;
     },
     "OPEN", -1},
    {"LinkLoop",
     [](const fs::path& d, const fs::path& p) {
       // rom.bin points to other.bin and back; both targets are relative, so each resolves inside
       // `dir`.
       fs::create_symlink("other.bin", p);
       fs::create_symlink("rom.bin", d / "other.bin");
       return true;
     },
     "OPEN", -1},
    {"DanglingLink", [](const fs::path&, const fs::path& p) { fs::create_symlink("gone.bin", p); return true; },
     "OPEN", -1},
    {"LinkToAGoodFile",
     [](const fs::path& d, const fs::path& p) {
       // The loader reaches a valid large image through the link; Snapshot still sees the link,
       // which must stay unchanged.
       Put(d / "real.bin", "QD_Rom_T_SST2", ROM_LARGE_FILE_SIZE);
       fs::create_symlink("real.bin", p);
       return true;
     },
     "", 15},
    {"Missing", [](const fs::path&, const fs::path&) { return true; }, "OPEN", -1},
};

// Instances are named after their rows, which are letters only, as gtest names must be.
INSTANTIATE_TEST_SUITE_P(Rows, HostileLoadTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<LoadCase>& row) { return std::string(row.param.name); });

}  // namespace

}  // namespace morvane
