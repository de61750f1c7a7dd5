// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile things in place of "Tovel.cfg", one row each: what loads, what the
// user is told when COM3 is saved at exit, and what is left on disk. Loading
// never waits: a FIFO or device reads as a missing file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/port_settings.h"
#include "testsupport/file_bytes.h"
#include "testsupport/temp_dir.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct ConfigCase {
  const char* name;
  // Puts something at `config` (dir/Tovel.cfg); returns false to skip the row.
  std::function<bool(const std::string& dir, const std::string& config)> setup;
  std::int32_t loaded;
  const char* saveMessage;  // "" for none
  // What `config` is afterwards: its bytes, or "fifo", "folder", "device", "missing".
  std::string remains;
  std::optional<std::string> linkTarget;  // for links: what the target holds afterwards
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

std::string Kind(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISCHR(st.st_mode)) return "device";
  if (S_ISLNK(st.st_mode)) return "link";
  return ReadBytes(path);
}

bool DeviceNode(const std::string& at, const char* system) {
  struct stat st {};
  return stat(system, &st) == 0 && mknod(at.c_str(), S_IFCHR | 0666, st.st_rdev) == 0;
}

class HostileConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(HostileConfigTest, LoadsWithoutWaitingAndSavesOrTellsWhy) {
  const ConfigCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  uitest::ScriptedPrompts prompts;
  PortSettings settings;
  settings.FixConfigPath(dir.path);
  if (!c.setup(dir.path, settings.configPath)) GTEST_SKIP() << "cannot make this kind of file here";

  settings.portIndex = 9;
  settings.Load();
  EXPECT_EQ(settings.portIndex, c.loaded);

  settings.portIndex = 2;
  settings.Save();
  std::vector<std::string> expected;
  if (*c.saveMessage != '\0') expected.push_back(c.saveMessage);
  EXPECT_EQ(prompts.MessageTexts(), expected);
  if (c.linkTarget) {
    EXPECT_EQ(Kind(settings.configPath), "link");
    EXPECT_EQ(ReadBytes(settings.configPath), *c.linkTarget);
  } else {
    EXPECT_EQ(Kind(settings.configPath), c.remains);
  }
}

const ConfigCase ROWS[] = {
    // Only a regular file takes the setting: nothing else is written or waited for.
    {"Fifo", [](const std::string&, const std::string& cfg) { return mkfifo(cfg.c_str(), 0600) == 0; }, 0,
     "save config info error！", "fifo", std::nullopt},
    {"FifoWithAFullPipe",
     [](const std::string&, const std::string& cfg) {
       if (mkfifo(cfg.c_str(), 0600) != 0) return false;
       // A reader that never reads, and a pipe already full: a blocking write would wait for ever.
       static int reader = -1;
       reader = open(cfg.c_str(), O_RDONLY | O_NONBLOCK);
       const int writer = open(cfg.c_str(), O_WRONLY | O_NONBLOCK);
       const std::string chunk(4096, 'x');
       while (write(writer, chunk.data(), chunk.size()) > 0) {
       }
       close(writer);
       return reader >= 0;
     },
     0, "save config info error！", "fifo", std::nullopt},
    {"Folder", [](const std::string&, const std::string& cfg) { return fs::create_directory(cfg); }, 0,
     "save config info error！", "folder", std::nullopt},
    {"RandomDevice", [](const std::string&, const std::string& cfg) { return DeviceNode(cfg, "/dev/urandom"); },
     0, "save config info error！", "device", std::nullopt},
    {"FullDevice", [](const std::string&, const std::string& cfg) { return DeviceNode(cfg, "/dev/full"); }, 0,
     "save config info error！", "device", std::nullopt},
    {"LinkToAFile",
     [](const std::string& dir, const std::string& cfg) {
       WriteBytes(dir + "/real.cfg", "\x03\0\0\0"s);
       return symlink("real.cfg", cfg.c_str()) == 0;
     },
     3, "", "", "\x02\0\0\0"s},
    // A link is followed to a setting, never to a document it would cut short.
    {"LinkToADocument",
     [](const std::string& dir, const std::string& cfg) {
       WriteBytes(dir + "/letter.txt", "\x01\0\0\0 is how a letter may begin"s);
       return symlink("letter.txt", cfg.c_str()) == 0;
     },
     1, "save config info error！", "", "\x01\0\0\0 is how a letter may begin"s},
    // Another name for a document (a hard link) is refused the same way.
    {"HardLinkToADocument",
     [](const std::string& dir, const std::string& cfg) {
       WriteBytes(dir + "/letter.txt", "\x01\0\0\0 is how a letter may begin"s);
       return link((dir + "/letter.txt").c_str(), cfg.c_str()) == 0;
     },
     1, "save config info error！", "\x01\0\0\0 is how a letter may begin"s, std::nullopt},
    {"HardLinkToASetting",
     [](const std::string& dir, const std::string& cfg) {
       WriteBytes(dir + "/real.cfg", "\x03\0\0\0"s);
       return link((dir + "/real.cfg").c_str(), cfg.c_str()) == 0;
     },
     3, "", "\x02\0\0\0"s, std::nullopt},
    {"DanglingLinkCreatesItsTarget",
     [](const std::string&, const std::string& cfg) { return symlink("real.cfg", cfg.c_str()) == 0; }, 0, "",
     "", "\x02\0\0\0"s},
    {"LinkLoop",
     [](const std::string& dir, const std::string& cfg) {
       return symlink("other.cfg", cfg.c_str()) == 0 && symlink("Tovel.cfg", (dir + "/other.cfg").c_str()) == 0;
     },
     0, "save config info error！", "link", std::nullopt},
    {"SparseFourGiB",
     [](const std::string&, const std::string& cfg) {
       WriteBytes(cfg, "\x01\0\0\0"s);
       return truncate(cfg.c_str(), off_t{1} << 32) == 0;
     },
     1, "", "\x02\0\0\0"s, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Rows, HostileConfigTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<ConfigCase>& row) { return std::string(row.param.name); });

struct BlankCase {
  const char* directory;
  const char* configPath;
};

void PrintTo(const BlankCase& c, std::ostream* os) { *os << '"' << c.directory << '"'; }

class KeptFolderName : public ::testing::TestWithParam<BlankCase> {};

// Where a folder's name may hold blanks, the name is used as it is.
TEST_P(KeptFolderName, IsUsedAsItIs) {
  PortSettings settings;
  settings.FixConfigPath(GetParam().directory, false);
  EXPECT_EQ(settings.workingDirectory, GetParam().directory);
  EXPECT_EQ(settings.configPath, GetParam().configPath);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptFolderName,
                         ::testing::Values(BlankCase{"/srv/box ", "/srv/box /Tovel.cfg"},
                                           BlankCase{" /srv/ box\t", " /srv/ box\t/Tovel.cfg"},
                                           BlankCase{"/", "/Tovel.cfg"}));

}  // namespace

}  // namespace morvane
