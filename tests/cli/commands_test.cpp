// connect, key, info and ports against emulators and files.

#include <chrono>
#include <thread>

#include "cli/exit_codes.h"
#include "cli_fixture.h"

namespace {

using namespace std::chrono_literals;

TEST_F(CliTest, ConnectSaysConnectOkWhenTheReceiverAcknowledges) {
  ReceiverEmulator& receiver = Emulator();
  const CliRun run = RunCliWith({"connect", "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_NE(run.err.find(receiver.LinkPath() + ": connect ok!\n"), std::string::npos) << run.err;
  EXPECT_TRUE(HasFrame(receiver, F_CONNECT));
  EXPECT_FALSE(HasFrame(receiver, F_STOP));
}

TEST_F(CliTest, ConnectToASilentReceiverSaysNoAnswerAndSendsStop) {
  EmulatorOptions silent;
  silent.silent = true;
  ReceiverEmulator& receiver = Emulator(silent);
  const CliRun run = RunCliWith({"connect", "-p", receiver.LinkPath()});
  EXPECT_EQ(run.code, EXIT_RECEIVER);
  EXPECT_NE(run.err.find("no answer！"), std::string::npos) << run.err;
  EXPECT_TRUE(receiver.WaitForEvent("frame CMD_STOP", 2000ms));
}

TEST_F(CliTest, APortThatCannotBeOpenedGivesTheProgramsMessageAndExitTwo) {
  ::setenv("MORVANE_COM3", Path("no-such-device").c_str(), 1);
  const CliRun com = RunCliWith({"connect", "-p", "COM3"});
  ::unsetenv("MORVANE_COM3");
  EXPECT_EQ(com.code, EXIT_PORT);
  EXPECT_NE(com.err.find("COM3: open port3 error!\n"), std::string::npos) << com.err;

  ReceiverEmulator& receiver = Emulator();
  SerialPortHolder held(receiver.LinkPath());
  const CliRun busy = RunCliWith({"key", "OK", "-p", receiver.LinkPath()});
  EXPECT_EQ(busy.code, EXIT_PORT);
  EXPECT_NE(busy.err.find("open port " + receiver.LinkPath() + " error!"), std::string::npos) << busy.err;
}

TEST_F(CliTest, KeysGoOutAsKeyFramesInTheirOrder) {
  ReceiverEmulator& receiver = Emulator();
  const CliRun run = RunCliWith({"key", "MENU", "ok", "0", "9", "0x1F", "-p", receiver.LinkPath(), "--delay", "0"});
  EXPECT_EQ(run.code, EXIT_OK) << run.err;
  EXPECT_NE(run.err.find("5 keys sent"), std::string::npos);
  ASSERT_TRUE(receiver.WaitForEvent("key 31", 2000ms));
  EXPECT_EQ(receiver.KeysReceived(), (std::vector<int>{29, 6, 14, 15, 31}));
}

TEST_F(CliTest, InfoDescribesGoodFilesAndGivesTheLoadersMessageForBadOnes) {
  std::vector<std::uint8_t> blocks(256 * 4096, 0x5A);
  WriteBytes(dir / "good.bin", RomFile(2, blocks));
  std::vector<std::uint8_t> big(512 * 4096, 0x5A);
  WriteBytes(dir / "big.bin", RomFile(2, big));  // 2 MiB holding a 256-block signature
  WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(1048588, 0));
  auto unsigned_ = RomFile(0, blocks);
  unsigned_[0] = 'q';
  WriteBytes(dir / "unsigned.bin", unsigned_);

  const CliRun run = RunCliWith({"info", Path("good.bin"), Path("big.bin"), Path("short.bin"),
                                 Path("unsigned.bin"), Path("missing.bin")});
  EXPECT_EQ(run.code, EXIT_FILE);
  const std::string digest = Sha256Hex(blocks);
  EXPECT_NE(run.out.find(Path("good.bin") + ": variant 2 \"Fta 39 1\", 256 blocks, size agrees with the signature, sha256 " + digest),
            std::string::npos) << run.out;
  // The blocks the signature names are what count, in the digest too.
  EXPECT_NE(run.out.find(Path("big.bin") + ": variant 2 \"Fta 39 1\", 256 blocks, size 2097165 bytes, more than the signature names, sha256 " + digest),
            std::string::npos) << run.out;
  EXPECT_NE(run.err.find(Path("short.bin") + ": file size error！\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(Path("unsigned.bin") + ": file data error！\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Open file<" + Path("missing.bin") + "> error！"), std::string::npos) << run.err;

  const CliRun json = RunCliWith({"--json", "info", Path("good.bin")});
  EXPECT_EQ(json.code, EXIT_OK);
  EXPECT_EQ(json.out, "{\"file\":\"" + Path("good.bin") +
                          "\",\"ok\":true,\"variant\":2,\"variant_name\":\"Fta 39 1\",\"blocks\":256,"
                          "\"bytes\":1048589,\"size_agrees\":true,\"sha256\":\"" + digest + "\"}\n");
}

TEST_F(CliTest, PortsNamesTheDeviceOfEachComNumberAndWhetherItIsFree) {
  std::error_code ignored;
  ReceiverEmulator& free = Emulator();
  ReceiverEmulator& busy = Emulator();
  ProcessHoldingDevice holder(busy.DevicePath());
  // The holder has the device once its descriptor shows in /proc.
  const std::string fd0 = "/proc/" + std::to_string(holder.Pid()) + "/fd/0";
  for (int i = 0; i < 500 && std::filesystem::read_symlink(fd0, ignored) != busy.DevicePath(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ::setenv("MORVANE_COM1", free.DevicePath().c_str(), 1);
  ::setenv("MORVANE_COM2", busy.DevicePath().c_str(), 1);
  const CliRun run = RunCliWith({"ports"});
  const CliRun json = RunCliWith({"--json", "ports"});
  ::unsetenv("MORVANE_COM1");
  ::unsetenv("MORVANE_COM2");
  EXPECT_EQ(run.code, EXIT_OK);
  EXPECT_NE(run.out.find("COM1\t" + free.DevicePath() + "\tnamed by MORVANE_COM1\tfree\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("COM2\t" + busy.DevicePath() + "\tnamed by MORVANE_COM2\tin use by sleep (pid " +
                         std::to_string(holder.Pid()) + ")\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(json.out.find("{\"com\":2,\"device\":\"" + busy.DevicePath() +
                          "\",\"description\":\"named by MORVANE_COM2\",\"access\":\"in use\""),
            std::string::npos)
      << json.out;
}

}  // namespace
