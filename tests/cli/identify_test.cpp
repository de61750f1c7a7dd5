// SPDX-License-Identifier: GPL-3.0-or-later
// identify, and the identification that comes before every upgrade: the read
// command, the receiver's answer and the stop, and nothing else on the line.

#include <chrono>
#include <fstream>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

// The two frames an identification sends, the read command then the stop; tests compare the whole
// received list against this, so any block request or other frame fails them.
std::vector<Frame12> ReadThenStop() { return {F_READ, F_STOP}; }

// What one receiver variant is expected to report; blocks times 4096 gives the byte size, e.g. 256
// blocks give 1,048,576 bytes and 512 give 2,097,152.
struct Identity {
  int variant;
  const char* name;
  const char* family;
  const char* flash;
  int blocks;
};

// GoogleTest calls this to print a parameter in failure output, so a failing case shows the
// variant name rather than the struct's raw bytes.
void PrintTo(const Identity& identity, std::ostream* out) { *out << identity.name; }

class IdentifyEachFamily : public CliTest, public ::testing::WithParamInterface<Identity> {};

TEST_P(IdentifyEachFamily, NamesTheVariantReadsNoBlockAndWritesItsRecordLine) {
  const Identity& expected = GetParam();
  EmulatorOptions options;
  options.variant = expected.variant;
  ReceiverEmulator& receiver = Emulator(options);
  const std::string record = Path("record.jsonl");
  const CliRun run = RunCliWith({"--json", "identify", "-p", receiver.LinkPath(), "--record", record});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  // Expected "bytes" field, e.g. 512 blocks give "2097152".
  const std::string bytes = std::to_string(expected.blocks * 4096);
  // The message is matched only up to the opening parenthesis after the block count; what follows
  // it is not checked.
  EXPECT_NE(run.out.find("\"operation\":\"identify\",\"ok\":true,\"exit_code\":0,\"message\":\"" +
                         std::string(expected.name) + " (variant " + std::to_string(expected.variant) +
                         "): family " + expected.family + ", " + expected.flash + " flash, " +
                         std::to_string(expected.blocks) + " blocks ("),
            std::string::npos) << run.out;
  // The JSON fields must appear adjacent and in exactly this order, since they are matched as one
  // substring.
  EXPECT_NE(run.out.find("\"variant\":" + std::to_string(expected.variant) + ",\"variant_name\":\"" + expected.name +
                         "\",\"family\":\"" + expected.family + "\",\"flash\":\"" + expected.flash +
                         "\",\"total\":" + std::to_string(expected.blocks) + ",\"bytes\":" + bytes),
            std::string::npos) << run.out;
  // Identification reads no block: only the read command and the stop reach the receiver.
  EXPECT_EQ(receiver.FramesReceived(), ReadThenStop());
  // The stop must actually take effect in the emulator, not just be written to the line.
  EXPECT_TRUE(receiver.WaitForEvent("read-stopped", 2000ms));
  // The --record file is read whole; it must hold the identify operation and the variant number.
  std::ifstream in(record);
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(line.find("\"operation\":\"identify\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"variant\":" + std::to_string(expected.variant)), std::string::npos) << line;

  // Without --json the same result goes to standard error as text, prefixed with the port path;
  // --no-record keeps the first run's record file untouched.
  const CliRun text = RunCliWith({"identify", "-p", receiver.LinkPath(), "--no-record"});
  EXPECT_EQ(text.code, EXIT_OK) << text.err;
  EXPECT_NE(text.err.find(receiver.LinkPath() + ": " + expected.name + " (variant " +
                          std::to_string(expected.variant) + "): family " + expected.family),
            std::string::npos) << text.err;
}

// One variant per family; the family name becomes the test-name suffix, so the four family strings
// must stay distinct and usable as test names.
INSTANTIATE_TEST_SUITE_P(Cli, IdentifyEachFamily,
                         ::testing::Values(Identity{0, "Fta 29 1", "Fta", "AMD", 256},
                                           Identity{7, "CI 39 2", "CI", "SST", 512},
                                           Identity{9, "HCI 29 2", "HCI", "AMD", 512},
                                           Identity{14, "T 39 1", "T", "SST", 256}),
                         [](const auto& param) { return std::string(param.param.family); });

// Exit codes as connect's: no answer is the receiver's failure, a port that
// does not open the port's.
TEST_F(CliTest, IdentifyWithoutAnAnswerFailsAsConnectDoes) {
  // A silent emulator never answers, which makes this a receiver failure rather than a port
  // failure.
  EmulatorOptions silent;
  silent.silent = true;
  ReceiverEmulator& receiver = Emulator(silent);
  const CliRun run = RunCliWith({"identify", "-p", receiver.LinkPath(), "--no-record"});
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  EXPECT_EQ(RunCliWith({"connect", "-p", receiver.LinkPath(), "--no-record"}).code, EXIT_RECEIVER);
  // The message gives the 3 s wait for an answer to the read command.
  EXPECT_NE(run.err.find("(the receiver did not answer the read command within 3 s)"), std::string::npos) << run.err;
  // Even after no answer, the run still sends CMD_STOP before ending.
  EXPECT_TRUE(receiver.WaitForEvent("frame CMD_STOP", 2000ms));

  // A path where no device exists fails to open, which both commands report as EXIT_PORT.
  const std::string missing = Path("no-such-device");
  EXPECT_EQ(RunCliWith({"identify", "-p", missing, "--no-record"}).code, EXIT_PORT);
  EXPECT_EQ(RunCliWith({"connect", "-p", missing, "--no-record"}).code, EXIT_PORT);
}

// An image for another variant: the receiver is identified and stopped, and
// then nothing more goes to it; no backup is read, no backup file made.
TEST_F(CliTest, UpgradeRefusesAnImageOfAnotherVariantBeforeAnyBlockIsReadOrWritten) {
  // The image is built for variant 0, which the refusal message names Fta 29 1.
  WriteBytes(dir / "fta.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with --backup" : "without --backup");
    EmulatorOptions options;
    // Variant 12 differs from the image's variant 0, and the message names it T 29 1.
    options.variant = 12;
    ReceiverEmulator& receiver = Emulator(options);
    std::vector<std::string> args{"--json", "upgrade", Path("fta.bin"), "-p", receiver.LinkPath(), "--no-record"};
    if (backup) args.insert(args.end(), {"--backup", Path("old.bin")});
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, EXIT_RECEIVER);
    EXPECT_NE(run.out.find("(the receiver holds T 29 1, the image is for Fta 29 1). Nothing was read. The "
                           "receiver was not written.\""),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"receiver_written\":false"), std::string::npos) << run.out;
    EXPECT_TRUE(receiver.WaitForEvent("read-stopped", 2000ms));
    EXPECT_EQ(receiver.FramesReceived(), ReadThenStop());
    // The received byte count equals exactly two frames, so not even a partial frame follows the
    // stop.
    EXPECT_EQ(receiver.ReceivedBytes().size(), 2 * sizeof(Frame12));
    EXPECT_FALSE(std::filesystem::exists(dir / "old.bin"));
    // Only fta.bin is left in the directory: no backup and no temporary file was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // the image alone, no temporary file
  }
}

// The right variant: identified, then the backup's read and the upgrade each
// open the port anew, and neither takes what was left of the identification.
TEST_F(CliTest, UpgradeOfTheRightVariantIdentifiesThenBacksUpAndSends) {
  // Variant 3 has 512 blocks, so the new image below is 512 * 4096 bytes.
  EmulatorOptions options;
  options.variant = 3;
  ReceiverEmulator& receiver = Emulator(options);
  // The expected backup is taken from the emulator's flash before the run changes it.
  const std::vector<std::uint8_t> old = RomFile(3, receiver.Flash());
  WriteBytes(dir / "new.bin", RomFile(3, std::vector<std::uint8_t>(512 * 4096, 0x42)));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup", Path("old.bin"),
                                 "--no-record"});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_EQ(FileBytes(dir / "old.bin"), old);
  EXPECT_TRUE(receiver.WaitForEvent("upgrade-complete blocks=512", 2000ms));
  const auto frames = receiver.FramesReceived();
  // Guards the indexing below, which needs at least four frames.
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[0], F_READ);
  EXPECT_EQ(frames[1], F_STOP);
  // The backup opens the port anew and starts with its own read command right after the
  // identification's stop; the upgrade frame only has to appear somewhere in the list.
  EXPECT_EQ(frames[2], F_READ);
  EXPECT_TRUE(HasFrame(receiver, F_UPGRADE));
}

}  // namespace

}  // namespace morvane
