// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's dialogs append to the service record as morvane-cli does: the
// connection check, the read and the upgrade, driven as the other dialog
// tests drive them; what they show does not change.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>

#include "operations/comm_setup_dialog.h"
#include "operations/read_software_dialog.h"
#include "operations/upgrade_software_dialog.h"
#include "read_fixture.h"
#include "read_ticks.h"
#include "base/json.h"
#include "record/record_reader.h"
#include "base/sha256.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

class DialogRecordTest : public OperationsTest {
 protected:
  // After the base setup creates the test's folder, points MORVANE_RECORD at a record file inside
  // it, so every dialog in the test appends to that one file.
  void SetUp() override {
    OperationsTest::SetUp();
    ::setenv("MORVANE_RECORD", Path("record.jsonl").c_str(), 1);
  }
  // Removes the variable before the base teardown, so no later test inherits this test's record
  // path.
  void TearDown() override {
    ::unsetenv("MORVANE_RECORD");
    OperationsTest::TearDown();
  }

  // Each whole line's members, by key; and that the chain is whole.
  std::vector<std::map<std::string, std::string>> Lines() {
    // Returns no lines when the file was never created, so the caller's size assertion reports
    // that nothing was recorded.
    std::vector<std::map<std::string, std::string>> lines;
    std::FILE* file = std::fopen(Path("record.jsonl").c_str(), "rb");
    if (file == nullptr) return lines;
    RecordLineReader reader(file);
    RecordChain chain;
    FlatJsonObject object;
    std::string_view line;
    while (reader.Next(line)) {
      // Each line must chain to the line before it; a broken link prints that line but its members
      // are still collected.
      EXPECT_EQ(chain.Feed(line, object), RecordChain::Verdict::Linked) << line;
      auto& members = lines.emplace_back();
      for (const char* key : {"program", "operation", "event", "port", "device", "file", "variant", "sha256",
                              "blocks", "blocks_total", "result", "message", "exit_code"}) {
        // Keys missing from a line stay missing from its map, so at() throws for them and count()
        // gives 0.
        if (const JsonMember* m = object.Find(key)) members[key] = m->value;
      }
    }
    std::fclose(file);
    return lines;
  }
};

TEST_F(DialogRecordTest, TheConnectionCheckWritesItsResult) {
  // COM2 reaches a running emulator while COM3 names a path that does not exist, so the first
  // check succeeds and the second cannot open.
  StartEmulator(2);
  BindMissing(3);
  std::int32_t portIndex = 0;
  CommSetupDialog setup(portIndex);
  uitest::RunModal(setup, [&] {
    ASSERT_TRUE(uitest::Click(setup, 1071));  // "Com 2"
    ASSERT_TRUE(uitest::Click(setup, IDOK));
  });
  CommSetupDialog again(portIndex);
  uitest::RunModal(again, [&] {
    ASSERT_TRUE(uitest::Click(again, 1074));  // "Com 3", which has no device
    ASSERT_TRUE(uitest::Click(again, IDOK));
  });
  // Each check shows one message and writes one line, in the same order.
  EXPECT_EQ(prompts.MessageTexts(), (std::vector<std::string>{"connect ok!", "open port3 error!"}));
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("program"), "morvane");
  EXPECT_EQ(lines[0].at("operation"), "connect");
  EXPECT_EQ(lines[0].at("port"), "COM2");
  // The record holds the device's resolved path, so the expected value is put through canonical()
  // too.
  EXPECT_EQ(lines[0].at("device"), std::filesystem::canonical(Path("com2")).string());
  EXPECT_EQ(lines[0].at("result"), "ok");
  EXPECT_EQ(lines[1].at("port"), "COM3");
  EXPECT_EQ(lines[1].at("result"), "failed");
  EXPECT_EQ(lines[1].at("message"), "open port3 error!");
  // A failed connection check writes a message but no exit_code member.
  EXPECT_EQ(lines[1].count("exit_code"), 0u);
}

TEST_F(DialogRecordTest, AReadWritesItsStartAndItsEndWithTheFilesHash) {
  EmulatorOptions options;
  options.variant = 3;
  ReceiverEmulator& emu = StartEmulator(1, options);
  prompts.QueueFile(Path("rom.bin"));
  std::int32_t portIndex = 0;
  // A timer period of one hour never fires during the test, so only TickUntil moves the read on.
  ReadSoftwareDialog dialog(portIndex, 3600 * 1000);  // the test ticks
  // Variant 3 has 512 blocks, so ticking stops after the last one.
  uitest::RunModal(dialog, [&] { ASSERT_TRUE(TickUntil(dialog, Line(), 512)); }, 60000);
  EXPECT_TRUE(prompts.Messages().empty());
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("event"), "started");
  EXPECT_EQ(lines[0].at("file"), Path("rom.bin"));
  EXPECT_EQ(lines[1].at("event"), "ended");
  EXPECT_EQ(lines[1].at("result"), "ok");
  EXPECT_EQ(lines[1].at("variant"), "3");
  EXPECT_EQ(lines[1].at("blocks"), "512");
  EXPECT_EQ(lines[1].at("blocks_total"), "512");
  // The hash covers the flash as read, which is the emulator's whole Flash().
  EXPECT_EQ(lines[1].at("sha256"), Sha256Hex(emu.Flash()));
}

TEST_F(DialogRecordTest, AReadCancelledByTheUserIsRecordedAsInterrupted) {
  StartEmulator(1);
  prompts.QueueFile(Path("rom.bin"));
  std::int32_t portIndex = 0;
  {
    ReadSoftwareDialog dialog(portIndex, 3600 * 1000);
    // Cancelling before any tick still produces a started line and an ended line.
    uitest::RunModal(dialog, [&] { ASSERT_TRUE(uitest::Click(dialog, IDCANCEL)); });
  }
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].at("result"), "interrupted");
}

TEST_F(DialogRecordTest, AnUpgradeWritesItsStartAndItsEndWithTheImagesHash) {
  StartEmulator(1);
  // A 13-byte signature followed by 256 blocks of 4096 bytes: 13 + 1048576 = 1048589 bytes.
  std::vector<std::uint8_t> image(13 + 256 * 4096, 0x3C);
  const std::string signature = "QD_RomFtaAMD1";
  std::copy(signature.begin(), signature.end(), image.begin());
  std::ofstream(Path("new.bin"), std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  std::int32_t portIndex = 0;
  UpgradeSoftwareDialog dialog(Path("new.bin"), portIndex);
  uitest::RunModal(dialog, [&] {
    // Waits up to 120 s until the dialog has closed or its cancel button reads "Close"; the click
    // that follows then dismisses it.
    uitest::ProcessEventsUntil(
        [&] { return !dialog.IsRunningModal() || uitest::Text(dialog, IDCANCEL) == "Close"; }, 120000);
    EXPECT_TRUE(uitest::Click(dialog, IDCANCEL));
  }, 180000);
  EXPECT_TRUE(prompts.Messages().empty());
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("operation"), "upgrade");
  EXPECT_EQ(lines[0].at("event"), "started");
  EXPECT_EQ(lines[1].at("result"), "ok");
  EXPECT_EQ(lines[1].at("file"), Path("new.bin"));
  EXPECT_EQ(lines[1].at("blocks"), "256");
  // The recorded hash leaves out the 13-byte signature and covers only the 256 blocks.
  EXPECT_EQ(lines[1].at("sha256"), Sha256Hex(std::span(image).subspan(13)));
}

TEST_F(DialogRecordTest, ARecordThatCannotBeWrittenShowsNoMessage) {
  ::setenv("MORVANE_RECORD", "/dev/full", 1);
  StartEmulator(2);
  std::int32_t portIndex = 0;
  CommSetupDialog setup(portIndex);
  // Stderr is captured because the only report of the failed write goes there.
  testing::internal::CaptureStderr();
  uitest::RunModal(setup, [&] {
    ASSERT_TRUE(uitest::Click(setup, 1071));
    ASSERT_TRUE(uitest::Click(setup, IDOK));
  });
  const std::string err = testing::internal::GetCapturedStderr();
  // The failed record adds no message; only the connection result is shown.
  EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"connect ok!"});
  EXPECT_EQ(err, "morvane: the service record /dev/full was not written (it is a FIFO or a device, not a file); the "
                 "operation's result stands. Fix the file or choose another with --record FILE or MORVANE_RECORD.\n");
}

}  // namespace

}  // namespace morvane
