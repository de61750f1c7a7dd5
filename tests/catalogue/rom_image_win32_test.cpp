// SPDX-License-Identifier: GPL-3.0-or-later
// The ROM image file on Windows (run under Wine): the writer's temporary file,
// flush and rename, binary bytes, UTF-8 paths, and what cannot be created.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "catalogue/rom_image.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Records every message in order, so tests check both the text and how many messages were shown.
struct RecordingMessages : RomMessages {
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Every byte value, 0x0A and 0x1A included (what a text-mode file would
// change), shifted per block so a misplaced block shows.
Bytes PatternBlocks(std::size_t blockCount) {
  Bytes b(blockCount * ROM_BLOCK_SIZE);
  // Within block 0, byte i is i modulo 256, so every byte value appears. Each later block adds its
  // own index, which shifts its bytes.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i + i / ROM_BLOCK_SIZE);
  return b;
}

// Program paths are UTF-8; std::filesystem on Windows reads a plain string
// in the ANSI code page, so go through char8_t.
fs::path FromUtf8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }
// Converts back to UTF-8 bytes, so paths compare equal to the strings passed to the code under
// test.
std::string ToUtf8(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

// Takes an fs::path, so callers pass UTF-8 strings through FromUtf8 first.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RomImageWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and a per-run counter give each test its own folder. remove_all clears
    // anything left under that name before the folder is created.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("catalogue-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directory(dir_));
  }
  // Write permission is added back to every entry first, because a read-only file such as
  // locked.bin would otherwise block removal. Errors are ignored through ec.
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_, ec);
  }

  // Builds a UTF-8 path string joined with a backslash, in the form the code under test receives.
  std::string PathOf(const std::string& utf8Name) const { return ToUtf8(dir_) + "\\" + utf8Name; }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(ToUtf8(entry.path().filename()));
    return names;
  }

  fs::path dir_;
  RecordingMessages messages_;
};

// Builds the expected file: the variant's signature followed by the blocks.
Bytes ImageOf(SoftwareVariant variant, const Bytes& blocks) {
  const std::string_view signature = Signature(variant);
  Bytes file(signature.begin(), signature.end());
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

}  // namespace

TEST_F(RomImageWin32Test, WrittenFileLoadsBackByteForByteAndLeavesNoTemporaryFile) {
  // Covers the first and the last variant. The listing check below expects the last one to be
  // numbered 15.
  for (const SoftwareVariant variant : {0, VARIANT_COUNT - 1}) {
    const std::uint32_t blockCount = BlockCount(variant);
    const Bytes blocks = PatternBlocks(blockCount);
    const std::string path = PathOf("rom" + std::to_string(variant) + ".bin");
    ASSERT_TRUE(WriteRomImage(path, variant, blocks, messages_)) << variant;

    EXPECT_EQ(ReadBytes(FromUtf8(path)), ImageOf(variant, blocks)) << variant;
    const auto image = LoadRomImage(path, messages_);
    ASSERT_TRUE(image.has_value()) << variant;
    EXPECT_EQ(image->variant, variant);
    EXPECT_EQ(image->bytes, ImageOf(variant, blocks));
  }
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(Listing(), (std::set<std::string>{"rom0.bin", "rom15.bin"}));
}

// A 512-block image followed by a 256-block one must leave only the smaller image, with no
// leftover tail and no temporary file.
TEST_F(RomImageWin32Test, ExistingFileIsReplacedWhole) {
  const std::string path = PathOf("rom.bin");
  ASSERT_TRUE(WriteRomImage(path, 1, PatternBlocks(512), messages_));
  const Bytes smaller = PatternBlocks(256);
  ASSERT_TRUE(WriteRomImage(path, 0, smaller, messages_));
  EXPECT_EQ(ReadBytes(FromUtf8(path)), ImageOf(0, smaller));
  EXPECT_EQ(Listing(), std::set<std::string>{"rom.bin"});
}

// The folder and the file name are non-ASCII UTF-8, so a path misread through the ANSI code page
// would miss them.
TEST_F(RomImageWin32Test, Utf8PathsReachTheFileSystemIntact) {
  // "固件" and "备份！.bin": CJK and the full-width exclamation mark.
  const std::string folder = "\xE5\x9B\xBA\xE4\xBB\xB6";
  const std::string name = "\xE5\xA4\x87\xE4\xBB\xBD\xEF\xBC\x81.bin";
  ASSERT_TRUE(fs::create_directory(FromUtf8(PathOf(folder))));
  const std::string path = PathOf(folder) + "\\" + name;
  const Bytes blocks = PatternBlocks(256);

  ASSERT_TRUE(WriteRomImage(path, 4, blocks, messages_));
  // Looks the file up through fs::path built from char8_t, separately from the writer's own
  // conversion.
  EXPECT_TRUE(fs::is_regular_file(dir_ / FromUtf8(folder) / FromUtf8(name)));
  const auto image = LoadRomImage(path, messages_);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->bytes, ImageOf(4, blocks));
}

TEST_F(RomImageWin32Test, CreateFileErrorWhenTheDestinationCannotBeCreated) {
  fs::create_directory(dir_ / "folder");
  { std::ofstream(dir_ / "plain") << "x"; }
  const Bytes kept = ImageOf(0, PatternBlocks(256));
  {
    std::ofstream out(dir_ / "locked.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size()));
  }
  // Removing every write bit makes locked.bin read-only, so replacing it must fail.
  fs::permissions(dir_ / "locked.bin", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::set<std::string> before = Listing();

  // The cases also include a read-only file and a name that is not valid UTF-8. Each must give the
  // create message.
  for (const std::string& path : {PathOf("missing\\rom.bin"), PathOf("folder"), PathOf("folder\\"),
                                  PathOf("plain\\rom.bin"), PathOf("locked.bin"), PathOf("\xFF\xFE.bin"),
                                  std::string()}) {
    RecordingMessages messages;
    EXPECT_FALSE(WriteRomImage(path, 0, PatternBlocks(256), messages)) << path;
    EXPECT_EQ(messages.shown, std::vector<std::string>{"create file error!"}) << path;
  }
  EXPECT_EQ(Listing(), before);
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  // The read-only file keeps its earlier image, so a failed replacement leaves the old contents.
  EXPECT_EQ(ReadBytes(dir_ / "locked.bin"), kept);
}

// A complete image is never thrown away: when the rename that gives it its
// name fails, it stays under its temporary name and the message gives it.
TEST_F(RomImageWin32Test, AFinalStepThatFailsKeepsTheCompleteImageAndNamesIt) {
  const std::string path = PathOf("rom.bin");
  RomImageFile file;
  // Open succeeds before the folder takes the name, so only the rename at the end of Save can
  // fail.
  ASSERT_TRUE(file.Open(path, RomImageFile::Replace::Allowed, messages_));
  // A folder that is not empty cannot be replaced by a file.
  ASSERT_TRUE(fs::create_directory(dir_ / "rom.bin"));
  { std::ofstream(dir_ / "rom.bin" / "inside") << "x"; }
  const Bytes blocks = PatternBlocks(256);
  EXPECT_FALSE(file.Save(0, blocks, messages_));
  ASSERT_FALSE(file.KeptAs().empty());
  EXPECT_EQ(ReadBytes(FromUtf8(file.KeptAs())), ImageOf(0, blocks));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].rfind("write file error!", 0), 0u) << messages_.shown[0];
  EXPECT_NE(messages_.shown[0].find(file.KeptAs()), std::string::npos) << messages_.shown[0];
  // Exactly two names remain: the folder and the kept image, with the kept path compared by its
  // UTF-8 file name.
  EXPECT_EQ(Listing(), (std::set<std::string>{"rom.bin", ToUtf8(FromUtf8(file.KeptAs()).filename())}));
}

TEST_F(RomImageWin32Test, PathThatCannotBeOpenedAsAFileIsShownAsItIs) {
  fs::create_directory(dir_ / "folder");
  // Each path fails to open, and the message must show the UTF-8 path exactly as it was given.
  for (const std::string& path : {PathOf("missing.bin"), PathOf("folder"), PathOf("no folder\\rom.bin")}) {
    RecordingMessages messages;
    EXPECT_FALSE(LoadRomImage(path, messages).has_value()) << path;
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Open file<" + path + "> error\xEF\xBC\x81"});
  }
}

}  // namespace morvane
