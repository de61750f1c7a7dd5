// SPDX-License-Identifier: GPL-3.0-or-later
// One operation on several receivers at once; one failing disturbs no other.

#include <chrono>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

// Advances by one after each match, so matches may overlap: CountOf("aaa", "aa") is 2.
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The silent receiver makes the whole run exit with EXIT_RECEIVER, yet the two receivers that
// answer still have their files saved. The silent one is listed between them, so a failure in the
// middle stops neither side.
TEST_F(CliTest, ReadOnThreeReceiversWithOneSilentWritesTheOtherTwo) {
  EmulatorOptions second;
  second.variant = 5;
  EmulatorOptions silent;
  silent.silent = true;
  ReceiverEmulator& a = Emulator();
  ReceiverEmulator& b = Emulator(second);
  ReceiverEmulator& mute = Emulator(silent);
  const CliRun run = RunCliWith({"--json", "read", Path("rom-{port}.bin"), "-p", a.LinkPath(), "-p",
                                 mute.LinkPath(), "-p", b.LinkPath()});
  EXPECT_EQ(run.code, EXIT_RECEIVER);

  // {port} becomes the link path without its leading '/' and with each '/' turned into '_';
  // "/tmp/t/ttyA" gives "rom-tmp_t_ttyA.bin".
  auto fileOf = [&](const ReceiverEmulator& r) {
    std::string name = r.LinkPath().substr(1);
    for (char& c : name) c = c == '/' ? '_' : c;
    return dir / ("rom-" + name + ".bin");
  };
  EXPECT_EQ(FileBytes(fileOf(a)), RomFile(0, a.Flash()));
  EXPECT_EQ(FileBytes(fileOf(b)), RomFile(5, b.Flash()));
  EXPECT_FALSE(std::filesystem::exists(fileOf(mute)));

  // One result event per port, the failed one included.
  EXPECT_EQ(CountOf(run.out, "\"event\":\"result\""), 3);
  EXPECT_NE(run.out.find("\"port\":\"" + mute.LinkPath() + "\",\"operation\":\"read\",\"ok\":false,\"exit_code\":1,"
                         "\"message\":\"no answer2！ (the receiver did not answer the read command within 3 s)\""),
            std::string::npos) << run.out;
  EXPECT_EQ(CountOf(run.out, "\"ok\":true"), 2);
  // Variant 0 reads 256 of 256 blocks, and variant 5 reads 512 of 512.
  EXPECT_EQ(CountOf(run.out, "\"blocks\":256,\"total\":256"), 1);
  EXPECT_EQ(CountOf(run.out, "\"blocks\":512,\"total\":512"), 1);
}

TEST_F(CliTest, ReadIntoAFolderNamesEachFileAfterItsPort) {
  ReceiverEmulator& a = Emulator();
  ReceiverEmulator& b = Emulator();
  std::filesystem::create_directory(dir / "out");
  // When the destination is a folder, each port gets its own file inside it, and a summary goes to
  // standard error.
  const CliRun run = RunCliWith({"read", Path("out"), "-p", a.LinkPath(), "-p", b.LinkPath()});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 2);
  EXPECT_NE(run.err.find("summary:\n"), std::string::npos);
}

TEST_F(CliTest, UpgradeOnFourReceiversWithOneOfAnotherVariant) {
  std::vector<ReceiverEmulator*> receivers;
  for (int i = 0; i < 3; ++i) receivers.push_back(&Emulator());
  EmulatorOptions other;
  other.answerVariant = 2;
  ReceiverEmulator& wrong = Emulator(other);
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  // The receiver answering variant 2 comes first, and the other three are still upgraded in full.
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", wrong.LinkPath(), "-p", receivers[0]->LinkPath(),
                                 "-p", receivers[1]->LinkPath(), "-p", receivers[2]->LinkPath()});
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  for (ReceiverEmulator* r : receivers) {
    EXPECT_TRUE(r->WaitForEvent("upgrade-complete blocks=256", 2000ms)) << r->LinkPath();
    EXPECT_EQ(r->UpgradeReceived(), std::vector<std::uint8_t>(256 * 4096, 0x42));
  }
  // The mismatched receiver gets CMD_STOP, and its port is named with the version error.
  EXPECT_TRUE(wrong.WaitForEvent("frame CMD_STOP", 2000ms));
  EXPECT_NE(run.err.find(wrong.LinkPath() + ": failed - software version incorrect！"), std::string::npos) << run.err;
}

}  // namespace

}  // namespace morvane
