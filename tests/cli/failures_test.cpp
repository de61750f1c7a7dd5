// SPDX-License-Identifier: GPL-3.0-or-later
// Failures found before anything goes to a receiver, and the streams a
// script reads: every --json run ends in a result object, names that are no
// UTF-8 stay valid JSON, and standard output that cannot be written fails.

#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli_fixture.h"

namespace morvane {

namespace {

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Two ports whose {port} names differ only in characters a file name cannot
// hold would write one file; the run is refused before either port is opened.
TEST_F(CliTest, PortsThatWouldShareAFileAreRefusedBeforeAnythingIsSent) {
  ReceiverEmulator& a = Emulator();
  ReceiverEmulator& b = Emulator();
  std::filesystem::create_directories(dir / "c");
  std::filesystem::create_symlink(a.DevicePath(), dir / "c" / "m1x");
  std::filesystem::create_symlink(b.DevicePath(), dir / "c_m1x");
  std::filesystem::create_directories(dir / "out");
  WriteBytes(dir / "new.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  const std::string first = Path("c/m1x");
  const std::string second = Path("c_m1x");
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {{"read", Path("rom-{port}.bin")}},
      {{"read", Path("out")}},  // a folder: NAME.bin inside it
      {{"upgrade", Path("new.bin"), "--backup", Path("old-{port}.bin")}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-p", first, "-p", second});
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, EXIT_USAGE) << args[0];
    EXPECT_NE(run.err.find("morvane-cli: the ports " + first + " and " + second + " would both write "),
              std::string::npos) << run.err;
  }
  EXPECT_TRUE(a.FramesReceived().empty());
  EXPECT_TRUE(b.FramesReceived().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), 0);
}

// Whatever stops a --json run before a port opens, standard output gets one
// result object with the exit code, and standard error the message.
TEST_F(CliTest, EveryJsonRunEndsInAResultObjectEvenBeforeAPortOpens) {
  ReceiverEmulator& receiver = Emulator();
  WriteBytes(dir / "exists.bin", {1});
  WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(1000, 0));
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* operation;
    const char* says;
  };
  const Case cases[] = {
      {{"read", Path("exists.bin"), "-p", receiver.LinkPath()}, EXIT_FILE, "read", "exists; give --force"},
      {{"verify", Path("short.bin"), "-p", receiver.LinkPath()}, EXIT_FILE, "verify", "file size error！"},
      {{"upgrade", Path("short.bin"), "-p", receiver.LinkPath()}, EXIT_FILE, "upgrade", "file size error！"},
      {{"connect", "-p", "COM9"}, EXIT_USAGE, "connect", "PORT must be COM1 to COM4"},
      {{"read", Path("x.bin")}, EXIT_USAGE, "read", "--port is required"},
      {{"frob"}, EXIT_USAGE, "", "unknown command 'frob'"},
      {{}, EXIT_USAGE, "", "a command is required"},
      {{"key", "NOPE", "-p", receiver.LinkPath()}, EXIT_USAGE, "key", "no remote key is called \\\"NOPE\\\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunCliWith(args);
    EXPECT_EQ(run.code, c.code) << c.says;
    EXPECT_EQ(CountOf(run.out, "\n"), 1) << run.out;
    EXPECT_EQ(run.out.rfind("{\"event\":\"result\",\"time\":\"", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(std::string("\"operation\":\"") + c.operation + "\",\"ok\":false,\"exit_code\":" +
                           std::to_string(c.code) + ",\"message\":"),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    if (!c.args.empty()) {  // bare: the usage
      EXPECT_EQ(run.err.rfind("morvane-cli: ", 0), 0u) << run.err;
    }
  }
  EXPECT_TRUE(receiver.FramesReceived().empty());
}

TEST(CliJson, BytesThatAreNoUtf8BecomeLoneSurrogatesAndTheRestPasses) {
  struct Case {
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"rom-\xff.bin", "\"rom-\\udcff.bin\""},                 // a Latin-1 file name
      {"caf\xe9", "\"caf\\udce9\""},                           // a lead byte with no continuation
      {"\xc0\xaf", "\"\\udcc0\\udcaf\""},                      // an overlong '/'
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},           // an encoded surrogate
      {"\xe2\x82", "\"\\udce2\\udc82\""},                      // cut short at the end
      {"caf\xc3\xa9 \xf0\x9f\x93\xa1", "\"caf\xc3\xa9 \xf0\x9f\x93\xa1\""},  // valid two- and four-byte forms
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json);
}

TEST_F(CliTest, AFileNameThatIsNoUtf8StaysValidJson) {
  const std::string name = Path("rom-\xff.bin");
  WriteBytes(name, RomFile(2, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  const CliRun run = RunCliWith({"--json", "info", name});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_NE(run.out.find("rom-\\udcff.bin\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\xff'), std::string::npos);
}

// The real program, with standard output on a full device.
TEST_F(CliTest, StandardOutputThatCannotBeWrittenIsAFileError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WriteBytes(dir / "good.bin", RomFile(2, std::vector<std::uint8_t>(256 * 4096, 0x5A)));
  const std::string command = std::string(MORVANE_CLI_PROGRAM) + " info " + Path("good.bin") + " >/dev/full 2>" +
                              Path("err.txt");
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EXIT_FILE);
  const std::vector<std::uint8_t> err = FileBytes(dir / "err.txt");
  EXPECT_EQ(std::string(err.begin(), err.end()).rfind("morvane-cli: cannot write standard output", 0), 0u);
}

// A read to "-" and an upgrade from "-", as in a pipe.
TEST_F(CliTest, ReadWritesTheImageToStandardOutputAndUpgradeTakesItFromStandardInput) {
  ReceiverEmulator& source = Emulator();
  const CliRun read = RunCliWith({"read", "-", "-p", source.LinkPath()});
  EXPECT_EQ(read.code, EXIT_OK) << read.err;
  EXPECT_EQ(std::vector<std::uint8_t>(read.out.begin(), read.out.end()), RomFile(0, source.Flash()));
  EXPECT_NE(read.err.find("256/256 blocks read to standard output"), std::string::npos) << read.err;

  WriteBytes(dir / "image.bin", RomFile(0, std::vector<std::uint8_t>(256 * 4096, 0x42)));
  ReceiverEmulator& target = Emulator();
  const std::string command = std::string(MORVANE_CLI_PROGRAM) + " --quiet upgrade - -p " + target.LinkPath() +
                              " <" + Path("image.bin") + " 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EXIT_OK);
  EXPECT_EQ(target.UpgradeReceived(), std::vector<std::uint8_t>(256 * 4096, 0x42));
}

// A file that cannot be an image: the loader's own text, then why.
TEST_F(CliTest, AFileThatIsNoImageIsToldWithTheReasonOrItsSize) {
  std::filesystem::create_directories(dir / "outdir");
  WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(1'048'588, 0));
  const struct {
    std::string file;
    std::string says;
  } rows[] = {
      {Path("outdir"), "Open file<" + Path("outdir") + "> error！ (Is a directory)"},
      {Path("missing.bin"), "Open file<" + Path("missing.bin") + "> error！ (No such file or directory)"},
      {Path("short.bin"), "file size error！ (1,048,588 bytes; a ROM image file has 1,048,589 or 2,097,165)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const CliRun info = RunCliWith({"info", row.file});
    EXPECT_EQ(info.code, EXIT_FILE);
    EXPECT_EQ(info.err, "morvane-cli: " + row.file + ": " + row.says + "\n");
    const CliRun upgrade = RunCliWith({"upgrade", row.file, "-p", Path("no-port")});
    EXPECT_EQ(upgrade.code, EXIT_FILE);
    EXPECT_EQ(upgrade.err, "morvane-cli: " + row.file + ": " + row.says + "\n");
  }
}

// "read -" puts no binary on a terminal, as compressors do not.
TEST_F(CliTest, ReadToStandardOutputRefusesATerminal) {
  ReceiverEmulator& receiver = Emulator();
  std::ostringstream out;
  std::ostringstream err;
  const char* argv[] = {"morvane-cli", "read", "-", "-p", receiver.LinkPath().c_str()};
  OutputStreams streams{out, err, false};
  streams.outIsTerminal = true;
  EXPECT_EQ(RunCli(5, argv, streams), EXIT_USAGE);
  EXPECT_TRUE(out.str().empty());
  EXPECT_NE(err.str().find("morvane-cli: standard output is a terminal, and the image is binary: give a file name, "
                           "or send it through a pipe"),
            std::string::npos) << err.str();
  EXPECT_TRUE(receiver.FramesReceived().empty());
}

}  // namespace

}  // namespace morvane
