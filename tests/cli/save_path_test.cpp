// SPDX-License-Identifier: GPL-3.0-or-later
// Where read and upgrade --backup save: a destination that cannot be written
// fails before anything is sent, a file that appears meanwhile is never
// replaced without --force, and a backup never goes over the image itself.

#include <sys/stat.h>

#include <chrono>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

// Each destination fails when it is opened: a missing folder, a path through a regular file, and a
// FIFO with no reader. --force is needed for the FIFO only because it already exists. The last row
// shows the upgrade refusing before it writes anything.
TEST_F(CliTest, ADestinationThatCannotBeWrittenFailsBeforeAnythingIsSent) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const struct {
    const char* name;
    std::vector<std::string> args;  // the port follows
    std::string message;            // the path, the program's text and the system's reason
  } rows[] = {
      {"missing folder", {"read", Path("nodir/x.bin")},
       Path("nodir/x.bin") + ": create file error! (No such file or directory)"},
      {"path through a file", {"read", Path("new.bin/x.bin")},
       Path("new.bin/x.bin") + ": create file error! (Not a directory)"},
      {"fifo without reader", {"read", Path("fifo"), "--force"},
       Path("fifo") + ": create file error! (No such device or address)"},
      {"backup into a missing folder", {"upgrade", Path("new.bin"), "--backup", Path("nodir/old.bin")},
       Path("nodir/old.bin") + ": create file error! (No such file or directory). The receiver was not written."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ReceiverEmulator& receiver = Emulator();
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"-p", receiver.LinkPath()});
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, EXIT_FILE) << run.err;
    EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    // No frame reaches the receiver, so the failure comes before any exchange.
    EXPECT_TRUE(receiver.FramesReceived().empty());
  }
  // The missing folder is never created on the way.
  EXPECT_FALSE(std::filesystem::exists(dir / "nodir"));
}

TEST_F(CliTest, AFileCreatedDuringTheReadIsNotReplacedWithoutForce) {
  const std::filesystem::path taken = dir / "rom.bin";
  EmulatorOptions options;
  // While block 11 is being read, another writer creates the destination with three bytes.
  options.onEvent = [&](const std::string& line) {
    if (line == "block-sent 11") WriteBytes(taken, {1, 2, 3});
  };
  ReceiverEmulator& receiver = Emulator(options);
  const CliRun run = RunCliWith({"read", taken.string(), "-p", receiver.LinkPath()});
  // The read ends with a file error and leaves those three bytes in place. The full image goes to
  // rom.bin.new, and the error names that file.
  EXPECT_EQ(run.code, EXIT_FILE) << run.err;
  EXPECT_EQ(FileBytes(taken), (std::vector<std::uint8_t>{1, 2, 3}));
  const std::filesystem::path kept = dir / "rom.bin.new";
  EXPECT_NE(run.err.find(kept.string()), std::string::npos) << run.err;
  EXPECT_EQ(FileBytes(kept), RomFile(receiver.Variant(), receiver.Flash()));
}

TEST_F(CliTest, ABackupOverTheImageItselfIsRefused) {
  const std::vector<std::uint8_t> image = RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42));
  WriteBytes(dir / "new.bin", image);
  std::filesystem::create_symlink(dir / "new.bin", dir / "link.bin");
  // The same file spelled three ways: directly, through a symbolic link, and with a "." in its
  // path. Each is refused as a usage error even with --force, before any frame is sent.
  for (const std::string& backup : {Path("new.bin"), Path("link.bin"), (dir / "." / "new.bin").string()}) {
    SCOPED_TRACE(backup);
    ReceiverEmulator& receiver = Emulator();
    const CliRun run =
        RunCliWith({"upgrade", Path("new.bin"), "--backup", backup, "--force", "-p", receiver.LinkPath()});
    EXPECT_EQ(run.code, EXIT_USAGE) << run.err;
    EXPECT_TRUE(receiver.FramesReceived().empty());
    EXPECT_EQ(FileBytes(dir / "new.bin"), image);
  }
}

}  // namespace

}  // namespace morvane
