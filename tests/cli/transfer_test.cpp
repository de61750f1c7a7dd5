// SPDX-License-Identifier: GPL-3.0-or-later
// read, verify and upgrade against unpaced emulators, with their faults.

#include <chrono>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

// The image a read of `receiver` should produce: its own flash behind the signature for its
// variant, so a read or verify is checked against exactly what the emulator holds.
std::vector<std::uint8_t> WithSignature(const ReceiverEmulator& receiver) {
  return RomFile(receiver.Variant(), receiver.Flash());
}

// Variant 3 makes the read run twice the usual 256 blocks, so the block count in the emulator's
// event and in the final line must both say 512.
TEST_F(CliTest, ReadWritesTheWholeSoftwareAndEndsWithReadDone) {
  EmulatorOptions options;
  options.variant = 3;  // 512 blocks
  ReceiverEmulator& receiver = Emulator(options);
  const CliRun run = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_EQ(FileBytes(dir / "rom.bin"), WithSignature(receiver));
  // The emulator logs its own end of the read; the two-second wait covers the time after the
  // program has already exited.
  EXPECT_TRUE(receiver.WaitForEvent("read-complete blocks=512", 2000ms));
  EXPECT_NE(run.err.find("512/512 blocks read into " + Path("rom.bin")), std::string::npos) << run.err;
}

// Both runs use one emulator: the refused run must leave no frame, so the forced run starts from a
// clean line.
TEST_F(CliTest, ReadNeverReplacesAnExistingFileWithoutForce) {
  ReceiverEmulator& receiver = Emulator();
  WriteBytes(dir / "rom.bin", {1, 2, 3});
  const CliRun refused = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(refused.code, EXIT_FILE);
  EXPECT_NE(refused.err.find(Path("rom.bin") + " exists; give --force to replace it."), std::string::npos);
  EXPECT_EQ(FileBytes(dir / "rom.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(receiver.FramesReceived().empty());  // the port was never opened

  const CliRun forced = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath(), "--force"});
  EXPECT_EQ(forced.code, EXIT_OK) << forced.err;
  EXPECT_EQ(FileBytes(dir / "rom.bin"), WithSignature(receiver));
}

// One row of the read fault table. `name` names the test instance and also picks out the HangUp
// row by string comparison below. `message` is matched exactly inside the JSON result, so it must
// be spelled as the program prints it, including its full-width marks.
struct ReadFault {
  const char* name;
  EmulatorOptions options;
  const char* message;
};

// Google Test uses this overload to print a parameter in failure output; it shows the row's name
// instead of the raw bytes of EmulatorOptions.
void PrintTo(const ReadFault& fault, std::ostream* out) { *out << fault.name; }

// Mixing in WithParamInterface keeps the CliTest fixture, so every instance gets its own `dir` and
// emulators.
class ReadFaults : public CliTest, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadFaults, EndWithTheProgramsMessageAStopAndNoFile) {
  ReceiverEmulator& receiver = Emulator(GetParam().options);
  const CliRun run = RunCliWith({"--json", "read", Path("rom.bin"), "-p", receiver.LinkPath()});
  // Every row here is a receiver failure, so each must end with the receiver exit code and
  // exit_code 1 in the JSON result.
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  EXPECT_NE(run.out.find("\"ok\":false,\"exit_code\":1,\"message\":\"" + std::string(GetParam().message) + "\""),
            std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "rom.bin"));
  // An empty directory means neither rom.bin nor any partly written temporary file survived the
  // failed read.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 0);  // no temporary file either
  // The HangUp row is exempt from the stop check; the comparison is by name, so renaming that row
  // changes which case skips it.
  if (std::string(GetParam().name) != "HangUp") {
    EXPECT_TRUE(receiver.WaitForEvent("frame CMD_STOP", 2000ms));
  }
}

// Each of these helpers returns default options with exactly one fault turned on, so a table row
// reads as the single fault it tests.
EmulatorOptions Silent() {
  EmulatorOptions o;
  o.silent = true;
  return o;
}
EmulatorOptions BadReply() {
  EmulatorOptions o;
  o.replyFault = ReplyFault::NotAccepted;
  return o;
}
EmulatorOptions StopAfter(int blocks) {
  EmulatorOptions o;
  o.stopAfterBlocks = blocks;
  return o;
}
EmulatorOptions HangUpAfter(int blocks) {
  EmulatorOptions o;
  o.hangUpAfterBlocks = blocks;
  return o;
}

// The name lambda turns each row's `name` into the instance name, so names must stay unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, ReadFaults,
                         ::testing::Values(ReadFault{"Silence", Silent(),
                                                     "no answer2！ (the receiver did not answer the read command within 3 s)"},
                                           ReadFault{"UnknownVariant", BadReply(),
                                                     "no answer1！ (the receiver's answer named no software variant)"},
                                           ReadFault{"StopAfter100Blocks", StopAfter(100),
                                                     "no answer！ (the receiver sent nothing for 3 s after block 100 of 256)"},
                                           ReadFault{"HangUp", HangUpAfter(10),
                                                     "no answer！ (the receiver sent nothing for 3 s after block 10 of 256)"}),
                         [](const auto& param) { return std::string(param.param.name); });

// A signature of 13 bytes comes first in the file, so byte 13 + b * 4096 is the first byte of
// block index b.
TEST_F(CliTest, VerifyReportsEqualOrTheFirstDifferingBlockAndHowManyDiffer) {
  ReceiverEmulator& receiver = Emulator();
  std::vector<std::uint8_t> same = WithSignature(receiver);
  WriteBytes(dir / "same.bin", same);
  std::vector<std::uint8_t> changed = same;
  // 13 + 7 * 4096 + 100 falls in block index 7, which is block 8 when counting from 1; the flipped
  // byte at 13 + 200 * 4096 is block 201, so 2 blocks differ and the first is 8.
  changed[13 + 7 * 4096 + 100] ^= 0xFF;  // the 8th block: blocks are counted from 1
  changed[13 + 200 * 4096] ^= 0x01;
  WriteBytes(dir / "changed.bin", changed);

  const CliRun equal = RunCliWith({"verify", Path("same.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(equal.code, EXIT_OK) << equal.err;
  EXPECT_NE(equal.err.find("equal: 256/256 blocks"), std::string::npos) << equal.err;

  const CliRun differ = RunCliWith({"--json", "verify", Path("changed.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(differ.code, EXIT_DIFFERENT);
  EXPECT_NE(differ.out.find("\"message\":\"different: first at block 8, 2 of 256 blocks differ\""), std::string::npos)
      << differ.out;
  // The JSON carries the same numbers as the message as separate fields, and both are checked.
  EXPECT_NE(differ.out.find("\"first_difference\":8,\"differing_blocks\":2"), std::string::npos);
  EXPECT_EQ(FileBytes(dir / "changed.bin"), changed);  // verify writes nothing

}

// The file is written from the default emulator and then compared with a variant 4 receiver; the
// mismatch must be found from the first answer, before any block is compared.
TEST_F(CliTest, VerifyStopsAReceiverOfAnotherVariantAtItsFirstAnswer) {
  ReceiverEmulator& fta = Emulator();
  WriteBytes(dir / "fta.bin", WithSignature(fta));
  EmulatorOptions other;
  other.variant = 4;
  ReceiverEmulator& ci = Emulator(other);
  const CliRun variant = RunCliWith({"--json", "verify", Path("fta.bin"), "-p", ci.LinkPath()});
  EXPECT_EQ(variant.code, EXIT_DIFFERENT);
  EXPECT_NE(variant.out.find("\"message\":\"the receiver holds CI 29 1, the file Fta 29 1\""), std::string::npos)
      << variant.out;
  // With no block read, the result counts block 1 as the first difference and all 256 blocks as
  // differing.
  EXPECT_NE(variant.out.find("\"blocks\":0,\"first_difference\":1,\"differing_blocks\":256"), std::string::npos)
      << variant.out;
  EXPECT_TRUE(ci.WaitForEvent("frame CMD_STOP", 2000ms));
  EXPECT_FALSE(HasFrame(ci, F_READ_DONE));  // stopped, not read to the end
  // A zero timeout makes this a check without waiting: the emulator must not have logged a
  // finished read by now.
  EXPECT_FALSE(ci.WaitForEvent("read-complete", 0ms));
}

TEST_F(CliTest, UpgradeSendsEveryBlockAndEndsWithStopAndTheRebootWarning) {
  EmulatorOptions options;
  // Variant 6 is the family that acknowledges with its own codes, so the whole upgrade runs over
  // that reply path.
  options.variant = 6;  // CI: acknowledges with its own codes
  ReceiverEmulator& receiver = Emulator(options);
  std::vector<std::uint8_t> blocks(256 * 4096);
  // i * 13 / 7 cut to a byte gives a pattern that is not constant (i = 7 gives 13, i = 14 gives
  // 26), so a block sent in the wrong place or order would show in UpgradeReceived.
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 13 / 7);
  WriteBytes(dir / "new.bin", RomFile(6, blocks));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_TRUE(receiver.WaitForEvent("upgrade-complete blocks=256", 2000ms));
  EXPECT_EQ(receiver.UpgradeReceived(), blocks);
  // The warning text is matched byte for byte, spelling and full-width mark included.
  EXPECT_NE(run.err.find("256/256 blocks sent. Dont' power off during Saving Data.... The Receiver will Auto Reboot！"),
            std::string::npos) << run.err;

  // The warning matters more than anything else: --quiet prints it too.
  const CliRun quiet = RunCliWith({"--quiet", "upgrade", Path("new.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(quiet.code, EXIT_OK) << quiet.err;
  // Under --quiet the whole of standard error is this one line, prefixed with the program name and
  // the port.
  EXPECT_EQ(quiet.err, "morvane-cli: " + receiver.LinkPath() +
                           ": Dont' power off during Saving Data.... The Receiver will Auto Reboot！\n");
}

// One row of the upgrade fault table. `fileVariant` is the variant of both the image and the
// emulator; `message` and `aftermath` are each searched for as substrings of standard error, so a
// row may give only the start of a long message.
struct UpgradeFault {
  const char* name;
  int fileVariant;
  EmulatorOptions options;
  std::string message;
  std::string aftermath;  // what the receiver now holds
};

void PrintTo(const UpgradeFault& fault, std::ostream* out) { *out << fault.name; }

class UpgradeFaults : public CliTest, public ::testing::WithParamInterface<UpgradeFault> {};

TEST_P(UpgradeFaults, EndWithTheProgramsMessageAndAStop) {
  EmulatorOptions options = GetParam().options;
  // The fault's options are kept, but the emulator's variant is forced to the file's so only the
  // injected fault differs; AnotherVariant instead sets answerVariant, which reports a different
  // variant.
  options.variant = GetParam().fileVariant;
  ReceiverEmulator& receiver = Emulator(options);
  WriteBytes(dir / "new.bin", RomFile(GetParam().fileVariant, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(GetParam().aftermath), std::string::npos) << run.err;
  if (std::string(GetParam().name) != "HangUp") {
    EXPECT_TRUE(receiver.WaitForEvent("frame CMD_STOP", 2000ms));
  }
  // No row may let the emulator finish an upgrade, whatever the fault.
  EXPECT_FALSE(receiver.WaitForEvent("upgrade-complete", 0ms));
}

// Answers the read command as it should, but the upgrade command with `reply`.
EmulatorOptions AnswersTheUpgradeCommand(UpgradeReply reply) {
  EmulatorOptions o;
  o.upgradeReplies = {reply};
  return o;
}

// Sets only the variant the emulator names in its answer; the variant it actually holds is set
// separately by the test.
EmulatorOptions AnswersVariant(int v) {
  EmulatorOptions o;
  o.answerVariant = v;
  return o;
}

// Rows run from faults met before any block is written ("The receiver was not written.") to faults
// met midway, where the aftermath counts the blocks already written, as 20/256 after
// StopAfter(20).
INSTANTIATE_TEST_SUITE_P(
    Cli, UpgradeFaults,
    ::testing::Values(
        UpgradeFault{"AnotherVariant", 0, AnswersVariant(12),
                     // The message's CR LF line ends reach a terminal or a pipe as line feeds.
                     "software version incorrect！\npls send below information to your provider！\n\n"
                     "\"error version <Fta 29 1> to <T 29 1>\"", "The receiver was not written."},
        UpgradeFault{"UnacceptedReplyFtaImage", 2, AnswersTheUpgradeCommand(UpgradeReply::CodeF0),
                     "no answer F！ (the receiver's answer to the upgrade command is not one it may send)",
                     "The receiver was not written."},
        UpgradeFault{"UnacceptedReplyCiImage", 4, AnswersTheUpgradeCommand(UpgradeReply::PlainAck), "no answer C！ (the receiver's answer to the upgrade",
                     "The receiver was not written."},
                // The upgrade asks for the receiver's variant first: a silent one fails there.
        UpgradeFault{"Silence", 0, Silent(), "no answer2！ (the receiver did not answer the read command within 3 s)",
                     "The receiver was not written."},
        UpgradeFault{"StopAfter20Blocks", 0, StopAfter(20), "no answer1！ (the receiver did not answer block 21 within 3 s)",
                     "20/256 blocks written: the receiver now holds incomplete software; upgrade it again before you "
                     "switch it off."},
        UpgradeFault{"HangUp", 0, HangUpAfter(10), "no answer1！ (the receiver did not answer block 11 within 3 s)",
                     "10/256 blocks written: the receiver now holds incomplete software"}),
    [](const auto& param) { return std::string(param.param.name); });

// 1,000 bytes matches neither accepted size: 256 * 4096 + 13 = 1,048,589 and 512 * 4096 + 13 =
// 2,097,165.
TEST_F(CliTest, ABadFileEndsTheUpgradeBeforeAnyPortIsOpened) {
  ReceiverEmulator& receiver = Emulator();
  WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(1000, 0));
  const CliRun run = RunCliWith({"upgrade", Path("short.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_FILE);
  EXPECT_EQ(run.err, "morvane-cli: " + Path("short.bin") +
                         ": file size error！ (1,000 bytes; a ROM image file has 1,048,589 or 2,097,165)\n");
  // Nothing at all reached the emulator, so the size check runs before the port is opened.
  EXPECT_TRUE(receiver.ReceivedBytes().empty());
}

// 2 MiB + 13 bytes under a 1 MiB signature: most likely not the file meant.
// Refused before the port is opened; --force (replace the backup) does not
// change that, --ignore-size sends the 256 named blocks.
TEST_F(CliTest, AnImageLargerThanItsSignatureNamesIsRefusedUnlessSizeIsIgnored) {
  // 512 blocks of data under a variant 0 signature: 512 * 4096 + 13 = 2,097,165 bytes where the
  // signature names 256 blocks in 1,048,589.
  std::vector<std::uint8_t> big = RomFile(0, std::vector<std::uint8_t>(512 * 4096, 0x42));
  WriteBytes(dir / "big.bin", big);
  struct Case {
    std::vector<std::string> extra;
    int code;
  };
  const Case cases[] = {{{}, EXIT_FILE}, {{"--force"}, EXIT_FILE}, {{"--ignore-size"}, EXIT_OK}};
  for (const Case& c : cases) {
    // A fresh emulator for each case, so the empty ReceivedBytes check covers only that case's
    // run.
    ReceiverEmulator& receiver = Emulator();
    std::vector<std::string> args{"upgrade", Path("big.bin"), "-p", receiver.LinkPath()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, c.code) << run.err;
    if (c.code == EXIT_FILE) {
      EXPECT_EQ(run.err, "morvane-cli: " + Path("big.bin") +
                             ": file size error！ (the image holds more than its signature names: 2097165 bytes; "
                             "the signature names "
                             "Fta 29 1, 256 blocks in 1048589 bytes, and only those would be sent). Nothing was sent. "
                             "Check that this is the image you meant; --ignore-size sends the named blocks all the "
                             "same.\n");
      EXPECT_TRUE(receiver.ReceivedBytes().empty());
    } else {
      EXPECT_TRUE(receiver.WaitForEvent("upgrade-complete blocks=256", 2000ms)) << run.err;
    }
  }
}

// old.bin must hold the emulator's flash from before the upgrade, so the backup read has to finish
// before the first block is sent.
TEST_F(CliTest, UpgradeWithBackupReadsTheOldSoftwareFirst) {
  ReceiverEmulator& receiver = Emulator();
  const std::vector<std::uint8_t> old = WithSignature(receiver);
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup", Path("old.bin")});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_EQ(FileBytes(dir / "old.bin"), old);
  EXPECT_TRUE(receiver.WaitForEvent("upgrade-complete blocks=256", 2000ms));
}

TEST_F(CliTest, NoUpgradeStartsUnlessTheBackupWasWritten) {
  // StopAfter(30) makes the receiver fall silent during the backup read, so the failure comes
  // before any upgrade command.
  ReceiverEmulator& receiver = Emulator(StopAfter(30));
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run =
      RunCliWith({"--json", "upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup", Path("old.bin")});
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  // A failed backup is reported as the backup it was, with the blocks it read.
  EXPECT_NE(run.out.find("\"operation\":\"backup\",\"ok\":false,\"exit_code\":1,\"message\":\"no answer！ (the "
                         "receiver sent nothing for 3 s after block 30 of 256). The receiver was not written.\""),
            std::string::npos) << run.out;
  // The 30 blocks reported match StopAfter(30); receiver_written false says no upgrade block went
  // out.
  EXPECT_NE(run.out.find("\"blocks\":30,\"receiver_written\":false"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "old.bin"));
  EXPECT_FALSE(HasFrame(receiver, F_UPGRADE));

  // An existing backup target without --force is a file error, as for read, and again no upgrade
  // frame follows.
  WriteBytes(dir / "kept.bin", {7});
  const CliRun exists = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup", Path("kept.bin")});
  EXPECT_EQ(exists.code, EXIT_FILE);
  EXPECT_FALSE(HasFrame(receiver, F_UPGRADE));
}

// A receiver that identifies as the image's variant and then streams another
// (512 blocks) in the backup's read: the backup is refused at that answer,
// nothing is saved and no block is sent, also where its family's replies
// would have taken the whole image.
TEST_F(CliTest, NoBackupAndNoUpgradeWhenTheReceiverIsReadAsAnotherVariant) {
  EmulatorOptions options;
  // The receiver identifies as the image's variant, then streams variant 1 during the backup's
  // read; PlainAck replies would otherwise accept the upgrade.
  options.laterVariant = 1;
  options.upgradeReplies = {UpgradeReply::PlainAck};
  ReceiverEmulator& receiver = Emulator(options);
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run =
      RunCliWith({"--json", "upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup", Path("old.bin")});
  EXPECT_EQ(run.code, EXIT_RECEIVER) << run.out;
  EXPECT_TRUE(receiver.WaitForEvent("variant-changed 1", 2000ms));
  EXPECT_NE(run.out.find("\"operation\":\"backup\",\"ok\":false,\"exit_code\":1,\"message\":\"the receiver named "
                         "Fta 29 2 in the read but Fta 29 1 when it was identified; nothing was saved. The receiver "
                         "was not written.\""),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "old.bin"));
  // Only new.bin is left: no backup file and no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // new.bin alone
  EXPECT_FALSE(HasFrame(receiver, F_UPGRADE));
  // The emulator's log shows the read was stopped, not completed.
  EXPECT_TRUE(receiver.WaitForEvent("read-stopped blocks=", 2000ms));
}

// A receiver that hands its blocks over in pieces of 1 to 8 bytes with pauses,
// with a stray byte behind the first, a middle or the last block: the blocks
// behind it are shifted, and the read ends in the program's message, with
// CMD_READ_DONE and no file, instead of saving a shifted image.
TEST_F(CliTest, TrickledReadWithAStrayByteSavesNothing) {
  const struct {
    const char* name;
    int strayAfterBlock;
  } rows[] = {{"none", -1}, {"first", 0}, {"middle", 128}, {"last", 255}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EmulatorOptions options;
    options.trickle = true;
    options.strayAfterBlock = row.strayAfterBlock;
    ReceiverEmulator& receiver = Emulator(options);
    const std::string file = Path(std::string(row.name) + ".bin");
    const CliRun run = RunCliWith({"read", file, "-p", receiver.LinkPath()});
    // The emulator sends all 256 blocks in every row; only the program's verdict on them differs.
    EXPECT_TRUE(receiver.WaitForEvent("read-complete blocks=256", 2000ms));
    if (row.strayAfterBlock < 0) {
      EXPECT_EQ(run.code, EXIT_OK) << run.err;
      EXPECT_EQ(FileBytes(file), WithSignature(receiver));
    } else {
      EXPECT_EQ(run.code, EXIT_RECEIVER);
      EXPECT_NE(run.err.find("receive data error！"), std::string::npos) << run.err;
      EXPECT_FALSE(std::filesystem::exists(file));
    }
  }
}

TEST_F(CliTest, NoUpgradeAfterAShiftedBackup) {
  EmulatorOptions options;
  options.trickle = true;
  options.strayAfterBlock = 100;
  ReceiverEmulator& receiver = Emulator(options);
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup", Path("old.bin")});
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  EXPECT_NE(run.err.find("receive data error！"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "old.bin"));
  EXPECT_FALSE(HasFrame(receiver, F_UPGRADE));
}

// One stray byte makes the last block complete one byte early; the real last
// byte then comes as late as a receiver may pause inside a block. The read
// waits that long before it trusts the end: no shifted backup is saved, and
// no upgrade follows one.
struct LateLastByte {
  // How long the emulator waits before sending the real last byte; every row stays under the 3 s
  // the read waits at the end.
  int pauseMs;
  // The upgrade rows check that the backup read fails the same way and that no upgrade follows it.
  bool backupFirst;  // upgrade --backup instead of read
};

void PrintTo(const LateLastByte& row, std::ostream* out) {
  *out << row.pauseMs << " ms " << (row.backupFirst ? "upgrade --backup" : "read");
}

class LateLastByteAfterAStray : public CliTest, public ::testing::WithParamInterface<LateLastByte> {};

TEST_P(LateLastByteAfterAStray, IsAReceiveDataErrorWithNoFileAndNoUpgrade) {
  EmulatorOptions options;
  options.strayAfterBlock = 100;
  options.pauseBeforeLastMs = GetParam().pauseMs;
  ReceiverEmulator& receiver = Emulator(options);
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const CliRun run = GetParam().backupFirst
                         ? RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath(), "--backup", Path("old.bin")})
                         : RunCliWith({"read", Path("old.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_RECEIVER) << run.err;
  EXPECT_NE(run.err.find("receive data error！"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "old.bin"));
  // Confirms the emulator really paused, so each row tests a late byte and not just a stray.
  EXPECT_TRUE(receiver.WaitForEvent("pause", 0ms));
  // Even after a shifted read, the program still closes the read with CMD_READ_DONE.
  EXPECT_TRUE(receiver.WaitForEvent("frame CMD_READ_DONE", 2000ms));
  EXPECT_FALSE(HasFrame(receiver, F_UPGRADE));
  // No upgrade block reached the emulator.
  EXPECT_FALSE(receiver.WaitForEvent("block-received", 0ms));
}

INSTANTIATE_TEST_SUITE_P(Pauses, LateLastByteAfterAStray,
                         ::testing::Values(LateLastByte{60, false}, LateLastByte{200, false}, LateLastByte{1000, false},
                                           LateLastByte{2900, false}, LateLastByte{60, true},
                                           LateLastByte{2900, true}),
                         [](const auto& row) {
                           // Gives names such as "60msRead" and "2900msBackup", one per row.
                           return std::to_string(row.param.pauseMs) + "ms" + (row.param.backupFirst ? "Backup" : "Read");
                         });

// The last block in, the read says that it checks the line before it ends.
TEST_F(CliTest, ReadSaysItChecksTheLineAfterTheLastBlock) {
  ReceiverEmulator& receiver = Emulator();
  const CliRun run = RunCliWith({"read", Path("rom.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  const std::size_t checking = run.err.find("all blocks in; checking the line (3 s)");
  EXPECT_NE(checking, std::string::npos) << run.err;
  // The check notice must come before the final count line, so it is shown while the program waits
  // and not after the result.
  EXPECT_LT(checking, run.err.find("256/256 blocks read into")) << run.err;
}

// The emulator's flash takes a complete upgrade: verify with the same image
// then finds it, over the same line, as a real receiver's would after it.
TEST_F(CliTest, VerifyAfterUpgradeWithTheSameImageFindsNoDifference) {
  ReceiverEmulator& receiver = Emulator();
  std::vector<std::uint8_t> blocks(256 * 4096);
  // Adding i / 4096 makes each block differ from the others: byte 4096 is 28672 + 1, and 28672 is
  // a multiple of 256, so the byte is 1; the first byte of each block is its index modulo 256.
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  WriteBytes(dir / "new.bin", RomFile(0, blocks));
  const CliRun before = RunCliWith({"verify", Path("new.bin"), "-p", receiver.LinkPath()});
  // The emulator's flash does not yet hold this pattern, so the first verify must find
  // differences.
  EXPECT_EQ(before.code, EXIT_DIFFERENT) << before.err;

  const CliRun upgrade = RunCliWith({"upgrade", Path("new.bin"), "-p", receiver.LinkPath()});
  ASSERT_EQ(upgrade.code, EXIT_OK) << upgrade.err;
  const CliRun after = RunCliWith({"verify", Path("new.bin"), "-p", receiver.LinkPath()});
  EXPECT_EQ(after.code, EXIT_OK) << after.err;
  EXPECT_NE(after.err.find("equal: 256/256 blocks"), std::string::npos) << after.err;
  // The flash holds the raw blocks, without the 13-byte signature.
  EXPECT_EQ(receiver.Flash(), blocks);
}

}  // namespace

}  // namespace morvane
