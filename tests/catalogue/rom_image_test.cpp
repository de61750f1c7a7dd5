// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/rom_image.h"
#include "testsupport/temp_dir.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace morvane {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* FILE_SIZE_ERROR = "file size error\xEF\xBC\x81";
constexpr const char* FILE_DATA_ERROR = "file data error\xEF\xBC\x81";

struct RecordingMessages : RomMessages {
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Every block differs from its neighbours, so a shifted or swapped block shows.
Bytes PatternBlocks(std::size_t blockCount) {
  Bytes b(blockCount * ROM_BLOCK_SIZE);
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = static_cast<std::uint8_t>(i * 7 + i / ROM_BLOCK_SIZE * 13 + 1);
  }
  return b;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// `head` followed by zeros up to `size`; sparse, so huge sizes cost nothing.
void WriteSized(const fs::path& path, const Bytes& head, std::uint64_t size) {
  WriteBytes(path, head);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

Bytes ImageOf(const std::string& signature, std::size_t blockCount) {
  Bytes file = BytesOf(signature);
  const Bytes blocks = PatternBlocks(blockCount);
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

// Lowers the soft file-size limit so that writes past `bytes` fail with
// EFBIG (SIGXFSZ ignored); the limit and the handler are put back afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &previous_), 0);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

class RomImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path.empty());
    dir_ = temp_.path;
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }

  // A private node of the system device at `systemPath`, so that a writer
  // that wrongly renamed over it, running as root, destroys only this copy.
  // Without root the system's own node is used: rename into /dev is refused.
  std::string DeviceNode(const std::string& name, const char* systemPath) const {
    struct stat st {};
    if (stat(systemPath, &st) != 0 || !S_ISCHR(st.st_mode)) return {};
    const std::string path = PathOf(name);
    if (mknod(path.c_str(), S_IFCHR | 0666, st.st_rdev) == 0) {
      const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        return path;
      }
      unlink(path.c_str());  // a folder mounted without devices
    }
    return geteuid() == 0 ? std::string() : std::string(systemPath);
  }

  TempDir temp_{"catalogue"};
  fs::path dir_;
  RecordingMessages messages_;
};

// --- writing and loading back -------------------------------------------

class RoundTripTest : public RomImageTest, public ::testing::WithParamInterface<SoftwareVariant> {};

// Writes the image to a file and to a stream, then loads the file back, for each variant in turn.
// The file, the stream output and the loaded bytes must all match exactly.
TEST_P(RoundTripTest, WrittenFileIsSignatureThenBlocksAndLoadsBackByteForByte) {
  const SoftwareVariant v = GetParam();
  // The expected file size below is chosen on this count, so the test assumes BlockCount returns
  // either 256 or the larger count.
  const std::uint32_t count = BlockCount(v);
  const Bytes blocks = PatternBlocks(count);
  const std::string path = PathOf("rom.bin");

  // The file overload reports failures through messages_. The stream overload below takes no
  // messages argument.
  ASSERT_TRUE(WriteRomImage(path, v, blocks, messages_));
  EXPECT_TRUE(messages_.shown.empty());

  const Bytes file = ReadBytes(path);
  // The two literals are the whole file sizes for a 256-block and a 512-block image, signature
  // included.
  ASSERT_EQ(file.size(), count == 256 ? 1'048'589u : 2'097'165u);
  // The first 13 bytes of the file must be the variant's signature, and the blocks follow straight
  // after it.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 13), Signature(v));
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), file.begin() + 13));
  // Only the destination name is left in the folder, so any temporary file the writer used has
  // been renamed or removed.
  EXPECT_EQ(Listing(), std::set<std::string>{"rom.bin"});

  // Standard output gets the very bytes the file holds.
  std::ostringstream stream;
  ASSERT_TRUE(WriteRomImage(stream, v, blocks));
  EXPECT_TRUE(stream.str() == std::string(file.begin(), file.end()));

  const std::optional<RomImage> image = LoadRomImage(path, messages_);
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(image->variant, v);
  EXPECT_EQ(image->blockCount, count);
  // The loaded bytes hold the whole file, signature included, not just the blocks.
  EXPECT_EQ(image->bytes, file);

  // Blocks are views into the loaded buffer.
  EXPECT_EQ(image->Block(0).data(), image->bytes.data() + 13);
  const auto last = image->Block(count - 1);
  ASSERT_EQ(last.size(), ROM_BLOCK_SIZE);
  EXPECT_TRUE(std::equal(last.begin(), last.end(), blocks.end() - ROM_BLOCK_SIZE));
  // An index equal to blockCount is past the named blocks and gives an empty view rather than
  // failing.
  EXPECT_TRUE(image->Block(count).empty());
}

// Range is half-open, so every variant from 0 to VARIANT_COUNT - 1 gets one run.
INSTANTIATE_TEST_SUITE_P(AllVariants, RoundTripTest, ::testing::Range(0, VARIANT_COUNT));

// A 512-block buffer given for variant 0 must produce a small file that holds only the first
// blocks of the buffer, in order.
TEST_F(RomImageTest, WriterUsesOnlyTheVariantsBlocksFromALargerBuffer) {
  const Bytes blocks = PatternBlocks(512);
  ASSERT_TRUE(WriteRomImage(PathOf("rom.bin"), 0, blocks, messages_));
  const Bytes file = ReadBytes(PathOf("rom.bin"));
  ASSERT_EQ(file.size(), ROM_SMALL_FILE_SIZE);
  EXPECT_TRUE(std::equal(file.begin() + 13, file.end(), blocks.begin()));
}

// The destination starts with other contents and mode 0640. After the write it holds only the new
// image, keeps 0640 and has no temporary file beside it.
TEST_F(RomImageTest, ExistingFileIsReplacedWithoutAQuestionAndKeepsItsMode) {
  const std::string path = PathOf("rom.bin");
  WriteBytes(path, BytesOf("an older backup"));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  ASSERT_TRUE(WriteRomImage(path, 1, PatternBlocks(512), messages_));
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(ReadBytes(path), ImageOf("QD_RomFtaAMD2", 512));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Listing(), std::set<std::string>{"rom.bin"});
}

// A new file must get 0666 minus the umask. For example, mask 022 gives 0644, 077 gives 0600 and
// 002 gives 0664. The mask goes into the name in decimal, so 022 names the file new-18.bin.
TEST_F(RomImageTest, NewFileGetsTheModeAPlainCreateGives) {
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    const std::string path = PathOf("new-" + std::to_string(mask) + ".bin");
    {
      // The scope restores the old umask before stat runs, so later masks and tests see the
      // process's own umask again.
      ScopedUmask scoped(mask);
      ASSERT_TRUE(WriteRomImage(path, 0, PatternBlocks(256), messages_));
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << std::oct << mask;
  }
}

// Writing through a symbolic link must replace the target's contents and leave the link itself in
// place as a link.
TEST_F(RomImageTest, SymbolicLinkDestinationReplacesItsTargetAndStaysALink) {
  const std::string target = PathOf("target.bin");
  const std::string link = PathOf("link.bin");
  WriteBytes(target, BytesOf("old"));
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  ASSERT_TRUE(WriteRomImage(link, 2, PatternBlocks(256), messages_));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), ImageOf("QD_RomFtaSST1", 256));
  EXPECT_EQ(Listing(), (std::set<std::string>{"link.bin", "target.bin"}));
}

// --- writer failures ------------------------------------------------------

TEST_F(RomImageTest, CreateFileErrorWhenTheDestinationCannotBeCreated) {
  // Sets up a folder, a plain file and a FIFO as destinations that are invalid in different ways.
  fs::create_directory(dir_ / "folder");
  WriteBytes(dir_ / "plain", BytesOf("x"));
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  const std::set<std::string> before = Listing();

  // The cases are a missing parent, a folder with and without a trailing slash, a file used as a
  // parent, a FIFO and the empty path. No reader ever opens the FIFO, so the writer must refuse it
  // rather than wait on it.
  for (const std::string& path : {PathOf("missing/rom.bin"), PathOf("folder"), PathOf("folder/"),
                                  PathOf("plain/rom.bin"), PathOf("fifo"), std::string()}) {
    RecordingMessages messages;
    EXPECT_FALSE(WriteRomImage(path, 0, PatternBlocks(256), messages)) << path;
    EXPECT_EQ(messages.shown, std::vector<std::string>{"create file error!"}) << path;
  }
  // An unchanged listing shows that no failed write left a temporary file behind.
  EXPECT_EQ(Listing(), before);
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
}

// A buffer shorter than the variant's blocks would be read past its end.
TEST_F(RomImageTest, ShortBufferOrNoVariantIsRefusedAndCreatesNothing) {
  // This buffer is one byte short of the 512 blocks that variant 1 takes, as the next line uses
  // it.
  const Bytes oneShort(512 * ROM_BLOCK_SIZE - 1);
  EXPECT_FALSE(WriteRomImage(PathOf("a.bin"), 1, oneShort, messages_));
  // NO_VARIANT and VARIANT_COUNT both lie outside the valid variants and must be refused before
  // any file is made.
  EXPECT_FALSE(WriteRomImage(PathOf("b.bin"), NO_VARIANT, PatternBlocks(512), messages_));
  EXPECT_FALSE(WriteRomImage(PathOf("c.bin"), VARIANT_COUNT, PatternBlocks(512), messages_));
  // Each of the three refusals shows the generic write message once.
  EXPECT_EQ(messages_.shown, std::vector<std::string>(3, "write file error!"));
  EXPECT_TRUE(Listing().empty());
  // Nor does a stream get part of an image.
  std::ostringstream stream;
  EXPECT_FALSE(WriteRomImage(stream, 1, oneShort));
  EXPECT_FALSE(WriteRomImage(stream, NO_VARIANT, PatternBlocks(512)));
  // A refused stream write puts no bytes on the stream, so callers never see a partial signature.
  EXPECT_TRUE(stream.str().empty());
}

class DeviceFullTest : public RomImageTest, public ::testing::WithParamInterface<SoftwareVariant> {};

// Writes to a full device are expected to fail. The message must be the one tied to the variant's
// signature, and the node must still be a character device afterwards.
TEST_P(DeviceFullTest, FullDeviceGivesTheVariantsSignatureMessageAndStaysADevice) {
  const std::string full = DeviceNode("full", "/dev/full");
  // DeviceNode returns empty when no usable device exists, or when running as root without a
  // private node, and the test is then skipped.
  if (full.empty()) GTEST_SKIP() << "no full device to write to";
  const SoftwareVariant v = GetParam();

  EXPECT_FALSE(WriteRomImage(full, v, PatternBlocks(BlockCount(v)), messages_));
  EXPECT_EQ(messages_.shown, std::vector<std::string>{std::string(SignatureWriteErrorMessage(v))});
  struct stat st {};
  ASSERT_EQ(stat(full.c_str(), &st), 0);
  // If the node were no longer a character device, the writer would have renamed a regular file
  // over it.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(AllVariants, DeviceFullTest, ::testing::Range(0, VARIANT_COUNT));

// A device destination is written in place, so writing to the null device succeeds and shows no
// message.
TEST_F(RomImageTest, DeviceDestinationIsWrittenDirectly) {
  const std::string null = DeviceNode("null", "/dev/null");
  if (null.empty()) GTEST_SKIP() << "no null device to write to";
  EXPECT_TRUE(WriteRomImage(null, 0, PatternBlocks(256), messages_));
  EXPECT_TRUE(messages_.shown.empty());
  struct stat st {};
  ASSERT_EQ(stat(null.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// One mid-write failure: limit is the soft file-size limit in bytes, variant chooses the signature
// and message is the text the writer is expected to show.
struct MidWriteCase {
  const char* name;
  rlim_t limit;
  SoftwareVariant variant;
  const char* message;
};

// Googletest calls this to print the parameter, so failures show the case name instead of raw
// bytes.
void PrintTo(const MidWriteCase& c, std::ostream* os) { *os << c.name; }

class FailedWriteTest : public RomImageTest, public ::testing::WithParamInterface<MidWriteCase> {};

TEST_P(FailedWriteTest, ExistingBackupSurvivesUnchangedAndNoTemporaryFileRemains) {
  const MidWriteCase& c = GetParam();
  const std::string path = PathOf("rom.bin");
  const Bytes backup = ImageOf("QD_Rom_CISST1", 256);
  WriteBytes(path, backup);

  // The limit comes after the open, which would refuse it at once.
  RomImageFile file;
  ASSERT_TRUE(file.Open(path, RomImageFile::Replace::Allowed, messages_));
  // Starts true, so the EXPECT_FALSE below passes only if Save actually ran and returned false.
  bool written = true;
  {
    // The limit applies only around Save and is restored before the checks that follow.
    FileSizeLimit limit(c.limit);
    written = file.Save(c.variant, PatternBlocks(BlockCount(c.variant)), messages_);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(messages_.shown, std::vector<std::string>{c.message});
  // The old backup must be byte-for-byte unchanged, so the writer must not touch the destination
  // until the image is complete.
  EXPECT_EQ(ReadBytes(path), backup);
  EXPECT_EQ(Listing(), std::set<std::string>{"rom.bin"});
}

TEST_P(FailedWriteTest, NewDestinationIsNotCreated) {
  const MidWriteCase& c = GetParam();
  RomImageFile file;
  ASSERT_TRUE(file.Open(PathOf("rom.bin"), RomImageFile::Replace::Allowed, messages_));
  {
    FileSizeLimit limit(c.limit);
    EXPECT_FALSE(file.Save(c.variant, PatternBlocks(BlockCount(c.variant)), messages_));
  }
  EXPECT_EQ(messages_.shown, std::vector<std::string>{c.message});
  EXPECT_TRUE(Listing().empty());
}

// A limit of 5 falls inside the 13-byte signature, so the message is specific to the variant. A
// limit of 500'000 falls among the blocks. ROM_SMALL_FILE_SIZE - 1 fails on the very last byte of
// a variant 0 image. The last two cases show the generic message.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Values(MidWriteCase{"InSignature", 5, 3, "write file error F4!"},
                      MidWriteCase{"InSignatureHci", 5, 10, "write file error HC3!"},
                      MidWriteCase{"InBlocks", 500'000, 15, "write file error!"},
                      MidWriteCase{"OneByteShortOfTheEnd", ROM_SMALL_FILE_SIZE - 1, 0, "write file error!"}),
    [](const auto& p) { return std::string(p.param.name); });

// A file size limit below the image (ulimit -f) is known before anything is
// read, as a full disk is: the same message, the system's reason, nothing left.
TEST_F(RomImageTest, AFileSizeLimitBelowTheImageIsRefusedAtTheOpen) {
  const Bytes backup = ImageOf("QD_Rom_CISST1", 256);
  const struct {
    const char* name;
    bool existing;
    rlim_t limit;
    const char* message;  // "" when the open succeeds
  } cases[] = {
      {"new file", false, ROM_SMALL_FILE_SIZE - 1, "create file error!"},
      {"existing file", true, ROM_SMALL_FILE_SIZE - 1, "write file error!"},
      {"new file, limit of the image's size", false, ROM_SMALL_FILE_SIZE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("rom.bin");
    // All cases share one path, so the previous case's file is removed first and only the
    // existing-file case writes a backup.
    fs::remove(path);
    if (c.existing) WriteBytes(path, backup);
    messages_.shown.clear();
    RomImageFile file;
    bool opened = false;
    {
      FileSizeLimit limit(c.limit);
      opened = file.Open(path, RomImageFile::Replace::Allowed, messages_);
    }
    // An empty message marks the case where Open must succeed with nothing shown.
    if (c.message[0] == '\0') {
      EXPECT_TRUE(opened);
      EXPECT_TRUE(messages_.shown.empty());
      continue;
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages_.shown, std::vector<std::string>{c.message});
    // Reason() must give the system text for EFBIG, the error the lowered limit produces.
    EXPECT_EQ(file.Reason(), std::strerror(EFBIG));
    if (c.existing) {
      EXPECT_EQ(ReadBytes(path), backup);
    }
    EXPECT_EQ(Listing(), c.existing ? std::set<std::string>{"rom.bin"} : std::set<std::string>{});
  }
}

// --- loader failures --------------------------------------------------------

struct SizeCase {
  const char* name;
  std::uint64_t size;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class WrongSizeTest : public RomImageTest, public ::testing::WithParamInterface<SizeCase> {};

// Every wrong size must fail with the size message, even when the file starts with a valid
// signature.
TEST_P(WrongSizeTest, IsRefusedWithFileSizeErrorWhateverItHolds) {
  const std::string path = PathOf("rom.bin");
  const Bytes head = BytesOf("QD_RomFtaAMD1");
  // The head is cut to min(13, size), so truncate only ever extends the file. For example, Empty
  // writes no bytes and SignatureOnly writes all 13.
  WriteSized(path, Bytes(head.begin(), head.begin() + std::min<std::size_t>(13, GetParam().size)), GetParam().size);

  EXPECT_FALSE(LoadRomImage(path, messages_).has_value());
  EXPECT_EQ(messages_.shown, std::vector<std::string>{FILE_SIZE_ERROR});
}

// These sizes lie one byte either side of the two valid sizes, plus two very large ones. Huge
// stays cheap because WriteSized leaves the file sparse.
INSTANTIATE_TEST_SUITE_P(
    Lengths, WrongSizeTest,
    ::testing::Values(SizeCase{"Empty", 0}, SizeCase{"SignatureOnly", 13},
                      SizeCase{"OneShortOfSmall", ROM_SMALL_FILE_SIZE - 1},
                      SizeCase{"OneOverSmall", ROM_SMALL_FILE_SIZE + 1},
                      SizeCase{"OneShortOfLarge", ROM_LARGE_FILE_SIZE - 1},
                      SizeCase{"OneOverLarge", ROM_LARGE_FILE_SIZE + 1},
                      // Equals the small size in its low 32 bits.
                      SizeCase{"FourGibPlusSmall", (std::uint64_t{1} << 32) + ROM_SMALL_FILE_SIZE},
                      SizeCase{"Huge", std::uint64_t{1} << 40}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RomImageTest, UnknownOrWrongCaseSignatureGivesFileDataError) {
  // Each signature differs from the known ones, including by letter case, so it must be refused.
  // The file uses the large valid size, so the data message and not the size message is expected.
  for (const char* signature : {"\0\0\0\0\0\0\0\0\0\0\0\0\0", "QD_ROMFTAAMD1", "qd_romftaamd1", "QD_Rom_T_SST3"}) {
    const std::string path = PathOf("rom.bin");
    WriteSized(path, Bytes(signature, signature + 13), ROM_LARGE_FILE_SIZE);
    RecordingMessages messages;
    EXPECT_FALSE(LoadRomImage(path, messages).has_value());
    EXPECT_EQ(messages.shown, std::vector<std::string>{FILE_DATA_ERROR});
  }
}

// A 512-block signature on a 256-block file names blocks the file does not hold.
TEST_F(RomImageTest, SmallFileWithLargeSignatureGivesFileSizeError) {
  for (const char* signature : {"QD_RomFtaAMD2", "QD_Rom_T_SST2"}) {
    const std::string path = PathOf("rom.bin");
    // The signature names more blocks than the 256 the file holds, so the size check must reject
    // the file.
    WriteBytes(path, ImageOf(signature, 256));
    RecordingMessages messages;
    EXPECT_FALSE(LoadRomImage(path, messages).has_value());
    EXPECT_EQ(messages.shown, std::vector<std::string>{FILE_SIZE_ERROR});
  }
}

// A file with more blocks than its signature names is loaded whole. blockCount follows the
// signature, and views past block 255 are empty.
TEST_F(RomImageTest, LargeFileWithSmallSignatureIsAcceptedAndUsesOnlyTheNamedBlocks) {
  const std::string path = PathOf("rom.bin");
  const Bytes file = ImageOf("QD_RomFtaAMD1", 512);
  WriteBytes(path, file);

  const std::optional<RomImage> image = LoadRomImage(path, messages_);
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(image->variant, 0);
  EXPECT_EQ(image->blockCount, 256u);
  EXPECT_EQ(image->bytes, file);
  EXPECT_EQ(image->Block(255).size(), ROM_BLOCK_SIZE);
  EXPECT_TRUE(image->Block(256).empty());
}

// The loader keeps such a file (info shows it, verify compares it); sending
// it is refused by the one rule every program that upgrades keeps.
TEST(UpgradeImageRule, OnlyAnImageAsLongAsItsSignatureNamesMayBeSent) {
  // sendable is whether an image whose signature names a given block count may be sent when the
  // file holds that many blocks.
  struct Case {
    const char* signature;
    std::size_t blocks;
    bool sendable;
  };
  const Case cases[] = {{"QD_RomFtaAMD1", 256, true},
                        {"QD_Rom_T_SST2", 512, true},
                        {"QD_RomFtaAMD1", 512, false},
                        {"QD_RomHCISST1", 512, false}};
  for (const Case& c : cases) {
    RomImage image;
    image.bytes = ImageOf(c.signature, c.blocks);
    // ParseRomImage returns an empty string on success and fills in the variant and blockCount
    // that the checks below use.
    ASSERT_TRUE(ParseRomImage(image).empty()) << c.signature;
    EXPECT_EQ(SizeAgreesWithSignature(image), c.sendable) << c.signature << " " << c.blocks;
    // UpgradeImageFailure gives an empty string for a sendable image and the size message
    // otherwise.
    EXPECT_EQ(UpgradeImageFailure(image), c.sendable ? "" : FILE_SIZE_ERROR) << c.signature << " " << c.blocks;
  }
  // A default RomImage has no bytes, so it fails the same size rule.
  EXPECT_EQ(UpgradeImageFailure(RomImage{}), FILE_SIZE_ERROR);  // nothing loaded
}

TEST_F(RomImageTest, PathThatCannotBeOpenedAsAFileIsShownAsItIs) {
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
  // The % sequences check that the path is copied into the message literally and never treated as
  // a format. The FIFO and /dev/zero exist but cannot be loaded as a file.
  for (const std::string& path : {PathOf("missing.bin"), PathOf("no folder/rom.bin"), PathOf("folder"),
                                  PathOf("100%s%d%n%%.bin"), PathOf("fifo"), std::string("/dev/zero")}) {
    RecordingMessages messages;
    EXPECT_FALSE(LoadRomImage(path, messages).has_value()) << path;
    // The message is the path between the shown delimiters, unchanged, followed by the same
    // trailing bytes as the loader's other messages.
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Open file<" + path + "> error\xEF\xBC\x81"});
  }
}

// --- block views ----------------------------------------------------------

TEST(RomImageBlock, ViewStopsAtTheEndOfTheBytesAndAtTheNamedBlocks) {
  RomImage image;
  image.variant = 0;
  image.blockCount = 256;
  // The buffer holds the 13-byte signature, two whole blocks and half of a third.
  image.bytes.resize(13 + 2 * ROM_BLOCK_SIZE + ROM_BLOCK_SIZE / 2);

  EXPECT_EQ(image.Block(0).data(), image.bytes.data() + 13);
  EXPECT_EQ(image.Block(1).size(), ROM_BLOCK_SIZE);
  // Block 2 is named by blockCount, but the bytes run out halfway through it, so a partial view is
  // never returned.
  EXPECT_TRUE(image.Block(2).empty());  // only half of it is there
  EXPECT_TRUE(image.Block(255).empty());
  EXPECT_TRUE(image.Block(SIZE_MAX).empty());
  // This index times ROM_BLOCK_SIZE overflows size_t, so the view must not wrap around to a small
  // offset.
  EXPECT_TRUE(image.Block(SIZE_MAX / ROM_BLOCK_SIZE + 1).empty());  // offset would wrap

  // Five bytes cannot even hold the signature, so block 0 has no bytes either.
  image.bytes.resize(5);
  EXPECT_TRUE(image.Block(0).empty());
}

// The file is opened before the receiver is read: a destination that cannot
// be written fails then, and an open file has no name yet, so a killed run
// leaves nothing behind.
TEST_F(RomImageTest, OpenFailsAtOnceForADestinationThatCannotBeWritten) {
  // The cases are a missing parent, an existing folder and the empty path. Each must fail at Open,
  // before any data would be read.
  ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0755), 0);
  for (const std::string& path : {PathOf("missing/rom.bin"), PathOf("folder"), std::string()}) {
    RecordingMessages messages;
    RomImageFile file;
    EXPECT_FALSE(file.Open(path, RomImageFile::Replace::Never, messages)) << path;
    EXPECT_EQ(messages.shown, std::vector<std::string>{"create file error!"}) << path;
  }
  // Only the folder made above is left, so a failed Open creates nothing.
  EXPECT_EQ(Listing(), std::set<std::string>{"folder"});
}

TEST_F(RomImageTest, AnOpenFileHasNoNameUntilItIsSaved) {
  RomImageFile file;
  ASSERT_TRUE(file.Open(PathOf("rom.bin"), RomImageFile::Replace::Never, messages_));
  EXPECT_TRUE(Listing().empty());
  // Save is the step that gives the file its name and its full contents.
  ASSERT_TRUE(file.Save(0, PatternBlocks(256), messages_));
  EXPECT_EQ(Listing(), std::set<std::string>{"rom.bin"});
  EXPECT_EQ(ReadBytes(PathOf("rom.bin")), ImageOf("QD_RomFtaAMD1", 256));
}

// Without leave to replace, a file that appears while the receiver is read is
// never replaced: the new image is kept beside it, under the name the message gives.
TEST_F(RomImageTest, AFileThatAppearedMeanwhileIsNeverReplaced) {
  const std::string path = PathOf("rom.bin");
  RomImageFile file;
  // Replace::Never means Save must not replace a file that appeared after Open.
  ASSERT_TRUE(file.Open(path, RomImageFile::Replace::Never, messages_));
  WriteBytes(path, BytesOf("someone else's"));
  EXPECT_FALSE(file.Save(0, PatternBlocks(256), messages_));
  ASSERT_FALSE(file.KeptAs().empty());
  ASSERT_EQ(messages_.shown.size(), 1u);
  // The message must contain the path returned by KeptAs so the user can find the image that was
  // kept.
  EXPECT_NE(messages_.shown[0].find(file.KeptAs()), std::string::npos) << messages_.shown[0];
  EXPECT_EQ(ReadBytes(path), BytesOf("someone else's"));
  EXPECT_EQ(ReadBytes(file.KeptAs()), ImageOf("QD_RomFtaAMD1", 256));
  // Exactly two names remain: the other writer's file and the kept image.
  EXPECT_EQ(Listing(), (std::set<std::string>{"rom.bin", fs::path(file.KeptAs()).filename().string()}));
}

// A complete image is never thrown away: when the last step, giving it its
// name, fails, it stays under a name of its own and the message gives it.
TEST_F(RomImageTest, AFinalStepThatFailsKeepsTheCompleteImageAndNamesIt) {
  const std::string path = PathOf("rom.bin");
  RomImageFile file;
  ASSERT_TRUE(file.Open(path, RomImageFile::Replace::Allowed, messages_));
  // A folder that is not empty cannot be replaced by a file.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  WriteBytes(PathOf("rom.bin/inside"), BytesOf("someone else's"));
  EXPECT_FALSE(file.Save(0, PatternBlocks(256), messages_));
  ASSERT_FALSE(file.KeptAs().empty());
  EXPECT_EQ(ReadBytes(file.KeptAs()), ImageOf("QD_RomFtaAMD1", 256));
  ASSERT_EQ(messages_.shown.size(), 1u);
  // rfind with position 0 checks that the message starts with the generic write text. The next
  // check requires it to also name the kept file.
  EXPECT_EQ(messages_.shown[0].rfind("write file error!", 0), 0u) << messages_.shown[0];
  EXPECT_NE(messages_.shown[0].find(file.KeptAs()), std::string::npos) << messages_.shown[0];
  EXPECT_EQ(Listing(), (std::set<std::string>{"rom.bin", fs::path(file.KeptAs()).filename().string()}));
}

}  // namespace

}  // namespace morvane
