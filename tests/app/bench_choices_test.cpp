// SPDX-License-Identifier: GPL-3.0-or-later
// The bench window's choices: the terminal program's bench command made from
// them, and their file, which comes back whole or, hostile, gives the defaults.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_window/bench_choices.h"
#include "cli/port_target.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(BenchChoices, EachJobIsTheTerminalProgramsBenchCommand) {
  struct Case {
    BenchJobKind job;
    bool verify;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {BenchJobKind::BackupOnly, true, {"read", "/b/{port}-{n}-{time}.bin"}},
      {BenchJobKind::UpgradeWithBackup, false, {"upgrade", "/i.bin", "--backup", "/b/{port}-{n}-{time}.bin"}},
      {BenchJobKind::UpgradeWithBackup, true,
       {"upgrade", "/i.bin", "--backup", "/b/{port}-{n}-{time}.bin", "--verify"}},
      {BenchJobKind::Upgrade, true, {"upgrade", "/i.bin", "--verify"}},
      {BenchJobKind::Upgrade, false, {"upgrade", "/i.bin"}},
      {BenchJobKind::VerifyFile, true, {"verify", "/i.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.job));
    BenchChoices choices{c.job, c.verify, "/i.bin", "/b", {"COM1", "/dev/ttyUSB3"}};
    std::vector<std::string> expected{"bench", "-p", "COM1", "-p", "/dev/ttyUSB3", "--"};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(BenchCommandWords(choices), expected);
  }
  // A file whose name starts like an option is still a file.
  EXPECT_EQ(BenchJobWords(BenchChoices{BenchJobKind::VerifyFile, false, "-x.bin", "", {}}),
            (std::vector<std::string>{"verify", "./-x.bin"}));
}

// Each ticked port reaches its own device through -p: past COM4 a Com number
// names no device on Linux, so a fifth adapter goes by its device.
TEST(BenchChoices, APortIsNamedAsMinusPReachesItsDevice) {
  struct Case {
    std::int64_t com;
    const char* device;
    const char* word;
  } const cases[] = {
      {1, "/dev/ttyS0", "COM1"},
      {4, "/dev/ttyUSB3", "COM4"},
      {5, "/dev/ttyUSB4", "/dev/ttyUSB4"},
      {16, "/dev/ttyUSB15", "/dev/ttyUSB15"},
      {0, "/dev/ttyACM0", "/dev/ttyACM0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BenchPortWord(c.com, c.device), c.word) << c.com;
    if (c.com < 1 || c.com > 4) {
      const std::optional<PortTarget> target = ResolvePort(BenchPortWord(c.com, c.device));
      ASSERT_TRUE(target.has_value()) << c.com;
      EXPECT_EQ(target->device, c.device) << c.com;
    }
  }
}

TEST(BenchChoices, KeptChoicesComeBackAndAHostileFileGivesTheDefaults) {
  const TempDir dir{"morvane-bench-choices"};
  const std::filesystem::path folder = std::filesystem::path(dir.path) / "config" / "morvane";
  const std::string file = (folder / "bench.conf").string();
  const BenchChoices chosen{BenchJobKind::Upgrade, true, "/images/new é.bin", "/backups", {"COM2", "/dev/ttyUSB0"}};
  ASSERT_EQ(SaveBenchChoices(file, chosen), "");
  EXPECT_EQ(LoadBenchChoices(file), chosen);
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));

  struct Case {
    const char* name;
    std::string text;
    BenchChoices expected;
  };
  const BenchChoices defaults;
  BenchChoices imageOnly;
  imageOnly.image = "/ok.bin";
  const Case cases[] = {
      {"no UTF-8", "job=upgrade\nimage=/a\xff.bin\n", defaults},
      {"a NUL byte", std::string("job=upgrade\nimage=/a\0.bin\n", 25), defaults},
      {"far too long", "image=/ok.bin\n" + std::string(100000, '#'), defaults},
      {"an escape in a value, unknown words", "job=format-the-disk\nverify=maybe\nfolder=/b\x1b[2J\nimage=/ok.bin\nport=--force\n", imageOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(file, c.text);
    EXPECT_EQ(LoadBenchChoices(file), c.expected);
  }
  // Not a plain file: a folder, and a FIFO no one writes to (which must not be waited on).
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_EQ(LoadBenchChoices(file), defaults);
  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(LoadBenchChoices(file), defaults);
}

}  // namespace

}  // namespace morvane
