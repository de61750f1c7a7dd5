// SPDX-License-Identifier: GPL-3.0-or-later
// The port setting in "Tovel.cfg": what each file content loads as, what is
// written back, and the two save failures.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/port_settings.h"
#include "testsupport/file_bytes.h"
#include "testsupport/temp_dir.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

namespace {

using uitest::ScriptedPrompts;

// Each test gets its own temporary folder, and FixConfigPath points configPath at Tovel.cfg inside
// it.
class PortSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty folder name would give "/Tovel.cfg" (see the Empty path case), so this guard keeps
    // the tests out of the root folder.
    ASSERT_FALSE(dir.path.empty());
    settings.FixConfigPath(dir.path);
  }

  TempDir dir;
  PortSettings settings;
  ScriptedPrompts prompts;
};

struct FileCase {
  const char* name;
  std::optional<std::string> content;  // nothing: no file
  std::int32_t loaded;
  // The exact bytes on disk after Save.
  std::string savedBack;
};

std::string FileCaseName(const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; }

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter to the shared fixture, so each row gets a fresh folder and fresh prompts.
class ConfigFileContent : public PortSettingsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ConfigFileContent, LoadsFirstFourBytesAndSavesExactlyFourBack) {
  const FileCase& c = GetParam();
  if (c.content) WriteBytes(settings.configPath, *c.content);
  settings.portIndex = 5;  // a value left over must not survive a failed load

  settings.Load();
  EXPECT_EQ(settings.portIndex, c.loaded);

  settings.Save();
  // Save writes exactly four bytes and cuts anything after them: Com4WithTrailingBytes has seven
  // bytes in and four out.
  EXPECT_EQ(ReadBytes(settings.configPath), c.savedBack);
  EXPECT_TRUE(prompts.Messages().empty());
}

using namespace std::string_literals;
// Fewer than four bytes load as 0. Four or more load as a little-endian signed 32-bit value: 01 02
// 03 04 gives 0x04030201, and FF FF FF FF gives -1. The value is zero-based, so 3 is COM4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileContent,
    ::testing::Values(FileCase{"NoFile", std::nullopt, 0, "\0\0\0\0"s},
                      FileCase{"Empty", ""s, 0, "\0\0\0\0"s},
                      FileCase{"OneByte", "\x03"s, 0, "\0\0\0\0"s},
                      FileCase{"TwoBytes", "\x03\0"s, 0, "\0\0\0\0"s},
                      FileCase{"ThreeBytes", "\x03\0\0"s, 0, "\0\0\0\0"s},
                      FileCase{"Com4WithTrailingBytes", "\x03\0\0\0\x55\xAA\x01"s, 3, "\x03\0\0\0"s},
                      FileCase{"SevenKept", "\x07\0\0\0"s, 7, "\x07\0\0\0"s},
                      FileCase{"AllOnesIsMinusOne", "\xFF\xFF\xFF\xFF"s, -1, "\xFF\xFF\xFF\xFF"s},
                      FileCase{"LittleEndian", "\x01\x02\x03\x04"s, 0x04030201, "\x01\x02\x03\x04"s}),
    FileCaseName);

// After Load, the in-memory value is the one saved: 1 is read, 2 is set, and 02 00 00 00 is
// written.
TEST_F(PortSettingsTest, SavesTheChangedValue) {
  WriteBytes(settings.configPath, "\x01\0\0\0"s);
  settings.Load();
  settings.portIndex = 2;
  settings.Save();
  EXPECT_EQ(ReadBytes(settings.configPath), "\x02\0\0\0"s);
}

struct PathCase {
  const char* directory;
  const char* workingDirectory;
  const char* configPath;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << '"' << c.directory << '"'; }

// Picked by row position, so the list must stay in step with the six Values rows below; a seventh
// row would index past the end.
std::string PathCaseName(const ::testing::TestParamInfo<PathCase>& info) {
  static constexpr const char* NAMES[] = {"Root", "Plain", "TrailingSlash", "WhiteSpaceAround", "Empty", "Dot"};
  return NAMES[info.index];
}

class ConfigPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ConfigPath, IsTheTrimmedDirectoryWithOneSeparator) {
  PortSettings settings;
  settings.FixConfigPath(GetParam().directory);
  EXPECT_EQ(settings.workingDirectory, GetParam().workingDirectory);
  EXPECT_EQ(settings.configPath, GetParam().configPath);
}

// A trailing slash stays in workingDirectory but is not doubled in configPath. All six whitespace
// characters are cut from both ends. An empty folder name stays empty yet still gets a separator,
// giving "/Tovel.cfg". A folder name of "." gives "./Tovel.cfg".
INSTANTIATE_TEST_SUITE_P(Cases, ConfigPath,
                         ::testing::Values(PathCase{"/", "/", "/Tovel.cfg"},
                                           PathCase{"/home/user/tools", "/home/user/tools", "/home/user/tools/Tovel.cfg"},
                                           PathCase{"/home/user/tools/", "/home/user/tools/", "/home/user/tools/Tovel.cfg"},
                                           PathCase{" \t\n\v\f\r/srv/box \t\n\v\f\r", "/srv/box", "/srv/box/Tovel.cfg"},
                                           PathCase{"", "", "/Tovel.cfg"},
                                           PathCase{".", ".", "./Tovel.cfg"}),
                         PathCaseName);

// The Windows rule: a backslash is added only when the trimmed directory does
// not already end in one (a drive root such as C:\ does); a slash does not count.
std::string WindowsPathCaseName(const ::testing::TestParamInfo<PathCase>& info) {
  // Kept in step with the six rows below, in the same way as PathCaseName.
  static constexpr const char* NAMES[] = {"DriveRoot", "Plain", "ShareRoot", "WhiteSpaceAround", "Empty",
                                          "SlashIsNoSeparator"};
  return NAMES[info.index];
}

class WindowsConfigPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(WindowsConfigPath, IsTheTrimmedDirectoryWithOneBackslash) {
  PortSettings settings;
  // The third argument picks the backslash as the separator; trimming stays on, as the whitespace
  // row shows.
  settings.FixConfigPath(GetParam().directory, true, '\\');
  EXPECT_EQ(settings.workingDirectory, GetParam().workingDirectory);
  EXPECT_EQ(settings.configPath, GetParam().configPath);
}

// In the last row, "C:/" does not end in a backslash, so one is added, giving "C:/\Tovel.cfg".
INSTANTIATE_TEST_SUITE_P(Cases, WindowsConfigPath,
                         ::testing::Values(PathCase{"C:\\", "C:\\", "C:\\Tovel.cfg"},
                                           PathCase{"D:\\tools", "D:\\tools", "D:\\tools\\Tovel.cfg"},
                                           PathCase{"\\\\server\\share\\", "\\\\server\\share\\",
                                                    "\\\\server\\share\\Tovel.cfg"},
                                           PathCase{" \tD:\\tools \r\n", "D:\\tools", "D:\\tools\\Tovel.cfg"},
                                           PathCase{"", "", "\\Tovel.cfg"},
                                           PathCase{"C:/", "C:/", "C:/\\Tovel.cfg"}),
                         WindowsPathCaseName);

// A folder in place of the file makes creating it fail. Exactly one message is shown, with no
// owner window, and the folder is left standing.
TEST_F(PortSettingsTest, FileThatCannotBeCreatedShowsConfigErrorOnceWithoutOwner) {
  std::filesystem::create_directory(settings.configPath);
  settings.portIndex = 1;

  settings.Save();

  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].text, "save config info error！");
  EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
  EXPECT_EQ(prompts.Messages()[0].owner, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(settings.configPath));
}

TEST_F(PortSettingsTest, DeviceInPlaceOfTheFileIsNeverWrittenAndShowsConfigErrorOnce) {
  settings.configPath = "/dev/full";  // every write would fail with ENOSPC
  settings.portIndex = 3;

  settings.Save();

  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].text, "save config info error！");
  EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
  EXPECT_EQ(prompts.Messages()[0].owner, nullptr);
}

// Lowers the file size limit to 0 so that writing any byte fails (tests run
// as root, so permission bits cannot make a write fail).
class NoFileGrowth {
 public:
  // Saves the current limit and ignores SIGXFSZ, so going past the limit makes the write fail with
  // an error instead of killing the test process. It then sets the soft limit to 0. active reports
  // whether setrlimit took effect.
  NoFileGrowth() {
    getrlimit(RLIMIT_FSIZE, &saved);
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    active = setrlimit(RLIMIT_FSIZE, &none) == 0;
  }
  // Puts back the limit and the signal handler that the constructor saved.
  ~NoFileGrowth() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
  }
  bool active = false;

 private:
  rlimit saved{};
  void (*previousHandler)(int) = SIG_DFL;
};

// With every write failing, the five-byte file written before must still be there byte for byte
// afterwards. The message differs from the one for a file that cannot be created: its text is
// "save data error！" and its caption is "error".
TEST_F(PortSettingsTest, FailedWriteKeepsThePreviousFileAndTellsOnce) {
  const std::string previous = "\x03\0\0\0\x7F"s;
  WriteBytes(settings.configPath, previous);
  settings.portIndex = 1;
  {
    // Scoped so the limit and handler are restored as soon as Save returns, even when the ASSERT
    // below ends the test.
    NoFileGrowth limit;
    ASSERT_TRUE(limit.active);
    settings.Save();
  }
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].text, "save data error！");
  EXPECT_EQ(prompts.Messages()[0].caption, "error");
  EXPECT_EQ(ReadBytes(settings.configPath), previous);
}

// A folder cannot be read as the file, so the value falls back to 0 (COM1), transferOk is false
// and no message is shown.
TEST_F(PortSettingsTest, UnreadableFileLoadsAsComOne) {
  std::filesystem::create_directory(settings.configPath);
  settings.portIndex = 2;
  settings.Load();
  EXPECT_EQ(settings.portIndex, 0);
  EXPECT_FALSE(settings.transferOk);
  EXPECT_TRUE(prompts.Messages().empty());
}

}  // namespace

}  // namespace morvane
