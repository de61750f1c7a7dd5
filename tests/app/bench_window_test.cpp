// SPDX-License-Identifier: GPL-3.0-or-later
// The bench window over receiver emulators on pseudo-terminals: a whole unit
// through its tile, the image and the folder checked as they are chosen, a
// port another program holds, and the choices kept for the next start.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_window/bench_choices.h"
#include "bench_window/bench_window.h"
#include "bench_window/bench_window_ids.h"
#include "emulator/receiver_emulator.h"
#include "service/bench_slot.h"
#include "service/stop_request.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "ui/application.h"
#include "ui/virtual_keys.h"
#include "uitest/control_views.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using namespace uitest;

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A ROM image file of variant 0: its signature, then its blocks.
std::string RomFile(const std::vector<std::uint8_t>& blocks) {
  return EmulatorSignature(0) + std::string(blocks.begin(), blocks.end());
}

// Another program that holds the device, as a terminal program would.
class DeviceHolder {
 public:
  explicit DeviceHolder(const std::string& device) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::dup2(fd, 0) < 0) ::_exit(127);
      ::close(ready[0]);
      static_cast<void>(::write(ready[1], "x", 1));
      ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // The exec has happened once the program's name is sleep.
    for (int i = 0; i < 200 && FileText("/proc/" + std::to_string(pid) + "/comm") != "sleep\n"; ++i) ::usleep(10000);
  }
  ~DeviceHolder() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t Pid() const { return pid; }

 private:
  pid_t pid = -1;
};

class BenchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    env.Set("XDG_CONFIG_HOME", Path("config"));
    env.Set("MORVANE_RECORD", Path("record.jsonl"));
    app.SetMainWindow(&window);
  }
  void TearDown() override {
    SetSavingTimes(std::nullopt);
    ClearStopRequest();
  }

  std::string Path(const std::string& name) const { return (std::filesystem::path(dir.path) / name).string(); }

  std::unique_ptr<ReceiverEmulator> Unit(const std::string& link, EmulatorOptions options = {}) {
    options.fast = true;
    options.variant = 0;
    options.linkPath = link;
    auto unit = std::make_unique<ReceiverEmulator>(std::move(options));
    std::string error;
    EXPECT_TRUE(unit->Start(error)) << error;
    return unit;
  }

  // A tick of the window's timer, as its period would give it.
  void Tick() { window.OnTimer(TIMER_BENCH_TICK); }

  // Ticks until the tile's word is `word` (the words seen on the way kept in
  // `seen`, each once); the slots run on their own threads meanwhile.
  bool TickUntilWord(const std::string& word, std::vector<std::string>& seen, int boundMs = 60000) {
    return ProcessEventsUntil(
        [&] {
          Tick();
          const std::string now = Text(window, BenchTileId(0, TILE_STATE));
          if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
          return now == word;
        },
        boundMs);
  }

  TempDir dir{"morvane-bench-window"};
  ScopedEnvironment env;
  Application app;
  ScriptedPrompts prompts;
  BenchWindow window;
};

// A whole unit: its backup, its upgrade, its restart; the tile goes from
// WORKING to DO NOT REMOVE to OK, and the record says which program ran it.
TEST_F(BenchWindowTest, AWholeUnitGoesThroughItsTileAndLeavesItsBackupAndRecord) {
  const std::vector<std::uint8_t> blocks(256 * 4096, 0x5A);
  WriteText(Path("new.bin"), RomFile(blocks));
  std::filesystem::create_directory(Path("backups"));
  EmulatorOptions options;
  options.delayMs = 2;  // each phase lasts long enough for ticks to see it
  std::unique_ptr<ReceiverEmulator> unit = Unit(Path("slot"), options);
  env.Set("MORVANE_COM1", Path("slot"));
  SetSavingTimes(SavingTimes{0, 5000});

  std::vector<std::string> seen;
  RunModal(window, [&] {
    EXPECT_EQ(window.Caption(), "Service bench");
    EXPECT_EQ(Text(window, BenchPortId(0)), "COM1  " + Path("slot"));
    EXPECT_TRUE(IsEnabled(window, BenchPortId(0)));
    EXPECT_FALSE(IsEnabled(window, IDC_BENCH_RECORD));  // no record window given
    Click(window, IDC_BENCH_JOB_UPGRADE_BACKUP);
    Click(window, BenchPortId(0));
    window.SetControlText(IDC_BENCH_IMAGE, Path("new.bin"));
    window.SetControlText(IDC_BENCH_FOLDER, Path("backups"));
    Tick();
    EXPECT_EQ(Text(window, IDC_BENCH_IMAGE_INFO).rfind("variant 0 \"", 0), 0u) << Text(window, IDC_BENCH_IMAGE_INFO);
    ASSERT_TRUE(Click(window, IDC_BENCH_START));
    EXPECT_TRUE(window.Running());
    EXPECT_FALSE(IsEnabled(window, IDC_BENCH_START));
    EXPECT_TRUE(IsEnabled(window, IDC_BENCH_STOP));
    EXPECT_TRUE(TickUntilWord("OK", seen)) << testing::PrintToString(seen) << Text(window, BenchTileId(0, TILE_RESULT));
    EXPECT_EQ(Text(window, BenchTileId(0, TILE_NAME)), "COM1");
    EXPECT_EQ(AccessibleNameShown(window, BenchTileId(0, TILE_STATE)), "COM1: OK");
    EXPECT_EQ(AccessibleNameShown(window, BenchTileId(0, TILE_PROGRESS)), "COM1 progress");
    EXPECT_EQ(AccessibleNameShown(window, BenchTileId(0, TILE_UNITS)), "COM1 units");
    EXPECT_EQ(AccessibleNameShown(window, BenchTileId(0, TILE_TIME_LEFT)), "COM1 time left");
    EXPECT_EQ(AccessibleNameShown(window, BenchTileId(0, TILE_RESULT)), "COM1 last result");
    const LookShown look = TextLookShown(window, BenchTileId(0, TILE_STATE));
    EXPECT_EQ(look.foreground, 0x2E7D32u);
    EXPECT_TRUE(look.bold);
    EXPECT_GE(look.sizePercent, 200);
    EXPECT_EQ(Text(window, BenchTileId(0, TILE_UNITS)), "units: 1 done, 1 ok, 0 failed");
    EXPECT_NE(Text(window, BenchTileId(0, TILE_RESULT)), "");
    EXPECT_FALSE(IsShown(window, BenchTileId(1, TILE_STATE)));
    // Nothing is being written: Stop asks nothing.
    ASSERT_TRUE(Click(window, IDC_BENCH_STOP));
    EXPECT_TRUE(ProcessEventsUntil([&] {
      Tick();
      return !window.Running();
    }));
    EXPECT_TRUE(IsEnabled(window, IDC_BENCH_START));
    Click(window, IDCANCEL);
  });
  EXPECT_TRUE(prompts.Messages().empty()) << testing::PrintToString(prompts.MessageTexts());
  // WORKING (the backup), DO NOT REMOVE (the upgrade and its restart), then OK.
  ASSERT_GE(seen.size(), 3u) << testing::PrintToString(seen);
  const auto at = [&](const std::string& word) { return std::find(seen.begin(), seen.end(), word) - seen.begin(); };
  EXPECT_LT(at("WORKING"), at("DO NOT REMOVE")) << testing::PrintToString(seen);
  EXPECT_LT(at("DO NOT REMOVE"), at("OK")) << testing::PrintToString(seen);
  EXPECT_EQ(seen.back(), "OK");

  // The unit's backup holds its old software; the unit the new one.
  std::vector<std::filesystem::path> backups;
  for (const auto& entry : std::filesystem::directory_iterator(Path("backups"))) backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].filename().string().rfind("COM1-1-", 0), 0u) << backups[0];
  const std::vector<std::uint8_t> old = EmulatorFlashPattern(0);
  EXPECT_EQ(FileText(backups[0]), RomFile(old));
  EXPECT_EQ(unit->Flash(), blocks);
  const std::string record = FileText(Path("record.jsonl"));
  EXPECT_NE(record.find("\"program\":\"morvane\""), std::string::npos) << record;
  EXPECT_EQ(record.find("morvane-cli"), std::string::npos) << record;
  // The choices were kept on Start.
  const BenchChoices kept = LoadBenchChoices(Path("config/morvane/bench.conf"));
  EXPECT_EQ(kept, (BenchChoices{BenchJobKind::UpgradeWithBackup, false, Path("new.bin"), Path("backups"), {"COM1"}}));
}

// The image and the folder are checked the moment they are chosen, in the
// terminal program's words; a refused run shows its message whole and starts nothing.
TEST_F(BenchWindowTest, AnImageOrAFolderThatCannotServeIsRefusedAtOnce) {
  // Variant 0 names 256 blocks; the file holds 512, a size a ROM image file may have.
  std::vector<std::uint8_t> longer(512 * 4096, 0x11);
  WriteText(Path("longer.bin"), RomFile(longer));
  WriteText(Path("junk.bin"), "not an image");
  WriteText(Path("a-file"), "x");
  struct ImageCase {
    BenchJobKind job;
    std::string file;
    std::string says;  // a part of the check's text
  };
  const ImageCase images[] = {
      {BenchJobKind::Upgrade, Path("longer.bin"), "the image holds more than its signature names"},
      {BenchJobKind::VerifyFile, Path("longer.bin"), "size 2097165 bytes, more than the signature names"},
      {BenchJobKind::Upgrade, Path("junk.bin"), Path("junk.bin") + ": "},
      {BenchJobKind::Upgrade, Path("missing.bin"), "No such file or directory"},
      // A file named "-", as the job takes it: never a read of standard input by the window.
      {BenchJobKind::Upgrade, "-", "./-: "},
  };
  struct FolderCase {
    std::string folder;
    std::string says;
  };
  const FolderCase folders[] = {
      {Path("no-such-folder"), "cannot be written in this folder (No such file or directory)"},
      {Path("a-file"), "cannot be written in this folder (Not a directory)"},
  };
  std::unique_ptr<ReceiverEmulator> unit = Unit(Path("slot"));
  env.Set("MORVANE_COM1", Path("slot"));
  RunModal(window, [&] {
    for (const ImageCase& c : images) {
      SCOPED_TRACE(c.file);
      Click(window, c.job == BenchJobKind::Upgrade ? IDC_BENCH_JOB_UPGRADE : IDC_BENCH_JOB_VERIFY);
      window.SetControlText(IDC_BENCH_IMAGE, c.file);
      Tick();
      EXPECT_NE(Text(window, IDC_BENCH_IMAGE_INFO).find(c.says), std::string::npos) << Text(window, IDC_BENCH_IMAGE_INFO);
    }
    Click(window, IDC_BENCH_JOB_BACKUP);
    EXPECT_FALSE(IsEnabled(window, IDC_BENCH_IMAGE));
    EXPECT_FALSE(IsEnabled(window, IDC_BENCH_VERIFY_AFTER));
    for (const FolderCase& c : folders) {
      SCOPED_TRACE(c.folder);
      window.SetControlText(IDC_BENCH_FOLDER, c.folder);
      Tick();
      EXPECT_NE(Text(window, IDC_BENCH_FOLDER_INFO).find(c.says), std::string::npos) << Text(window, IDC_BENCH_FOLDER_INFO);
    }
    // Started all the same: the bench's own check refuses it, and no tile comes up.
    Click(window, BenchPortId(0));
    ASSERT_TRUE(Click(window, IDC_BENCH_START));
    EXPECT_TRUE(ProcessEventsUntil([&] {
      Tick();
      return !window.Running();
    }));
    EXPECT_FALSE(IsShown(window, BenchTileId(0, TILE_STATE)));
    Click(window, IDCANCEL);
  });
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].caption, "Service bench");
  EXPECT_EQ(prompts.Messages()[0].text,
            Path("a-file") + ": the units' files (" + Path("a-file/{port}-{n}-{time}.bin") +
                ") cannot be written in this folder (Not a directory). The bench did not start: make the folder, "
                "or name another in the job, and start it again.");
  EXPECT_TRUE(unit->FramesReceived().empty());
}

// Stop and closing ask first while a unit is written, and say what that
// leaves behind; No leaves the run alone, Yes closes once the unit is safe.
TEST_F(BenchWindowTest, StopAndCloseAskFirstWhileAUnitIsWritten) {
  WriteText(Path("new.bin"), RomFile(std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  EmulatorOptions slow;
  slow.delayMs = 20;  // the upgrade takes some seconds
  std::unique_ptr<ReceiverEmulator> unit = Unit(Path("slot"), slow);
  env.Set("MORVANE_COM1", Path("slot"));
  std::vector<std::string> seen;
  const int result = RunModal(
      window,
      [&] {
        Click(window, IDC_BENCH_JOB_UPGRADE);
        Click(window, BenchPortId(0));
        window.SetControlText(IDC_BENCH_IMAGE, Path("new.bin"));
        ASSERT_TRUE(Click(window, IDC_BENCH_START));
        ASSERT_TRUE(TickUntilWord("DO NOT REMOVE", seen)) << testing::PrintToString(seen);
        // No: the run goes on.
        Click(window, IDC_BENCH_STOP);
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_TRUE(prompts.Messages()[0].question);
        EXPECT_EQ(prompts.Messages()[0].caption, "Service bench");
        EXPECT_EQ(prompts.Messages()[0].text.rfind("Stop the bench while a unit is written or restarting (COM1)?", 0), 0u)
            << prompts.Messages()[0].text;
        EXPECT_NE(prompts.Messages()[0].text.find("incomplete software"), std::string::npos);
        EXPECT_NE(prompts.Messages()[0].text.find("backup file"), std::string::npos);
        EXPECT_FALSE(StopRequested());
        EXPECT_TRUE(window.Running());
        // Yes to closing: the window ends itself once the run has.
        prompts.QueueAnswer(true);
        Click(window, IDCANCEL);
        EXPECT_TRUE(StopRequested());
        EXPECT_FALSE(IsEnabled(window, IDC_BENCH_STOP));
        EXPECT_TRUE(ProcessEventsUntil([&] {
          if (window.IsRunningModal()) Tick();
          return !window.IsRunningModal();
        }));
      },
      60000);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(window.Running());
  ASSERT_EQ(prompts.Messages().size(), 2u);
  EXPECT_EQ(prompts.Messages()[1].text.rfind("Close the bench while a unit is written", 0), 0u);
  // The upgrade stopped where it was: some blocks, never the whole image.
  std::size_t blocks = 0;
  for (const std::string& event : unit->Events()) {
    EXPECT_EQ(event.find("upgrade-complete"), std::string::npos);
    if (event.rfind("block-received", 0) == 0) ++blocks;
  }
  EXPECT_GT(blocks, 0u);
  EXPECT_LT(blocks, 256u);
}

TEST_F(BenchWindowTest, APortAnotherProgramHoldsIsShownSoAndCannotBeTicked) {
  std::unique_ptr<ReceiverEmulator> unit = Unit(Path("slot"));
  const DeviceHolder holder(unit->DevicePath());
  env.Set("MORVANE_COM1", Path("slot"));
  RunModal(window, [&] {
    EXPECT_TRUE(IsShown(window, BenchPortId(0)));
    EXPECT_FALSE(IsEnabled(window, BenchPortId(0)));
    EXPECT_FALSE(Click(window, BenchPortId(0)));
    EXPECT_FALSE(IsChecked(window, BenchPortId(0)));
    EXPECT_NE(Text(window, BenchPortNoteId(0)).find("in use by sleep (pid " + std::to_string(holder.Pid()) + ")"),
              std::string::npos)
        << Text(window, BenchPortNoteId(0));
    Click(window, IDCANCEL);
  });
}

}  // namespace

}  // namespace morvane
