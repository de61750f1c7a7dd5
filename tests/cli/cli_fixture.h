// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ground for the morvane-cli tests: the CLI run in-process with its output
// captured, unpaced receiver emulators on pseudo-terminals, a private folder,
// and the frames a receiver sees, written out literally.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/cli.h"
#include "base/sha256.h"
#include "link/serial_port.h"
#include "cli/stop_request.h"
#include "emulator/receiver_emulator.h"
#include "testsupport/temp_dir.h"

namespace morvane {

using Frame12 = std::array<std::uint8_t, 12>;

// "ZulaPeKo", kind, code, 0, 0.
inline Frame12 Frame(std::uint8_t kind, std::uint8_t code) {
  return {'Z', 'u', 'l', 'a', 'P', 'e', 'K', 'o', kind, code, 0x00, 0x00};
}
inline const Frame12 F_CONNECT = Frame(0x00, 0x10);
inline const Frame12 F_READ = Frame(0x00, 0x97);
inline const Frame12 F_UPGRADE = Frame(0x00, 0x99);
inline const Frame12 F_READ_DONE = Frame(0x00, 0x01);
inline const Frame12 F_STOP = Frame(0x00, 0x02);

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

inline CliRun RunCliWith(const std::vector<std::string>& args, bool terminal = false) {
  std::vector<const char*> argv{"morvane-cli"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.code = RunCli(static_cast<int>(argv.size()), argv.data(), OutputStreams{out, err, terminal});
  run.out = out.str();
  run.err = err.str();
  return run;
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A ROM image file as the writer makes it: signature, then the blocks.
inline std::vector<std::uint8_t> RomFile(int variant, const std::vector<std::uint8_t>& blocks) {
  static const char* const SIGNATURES[] = {
      "QD_RomFtaAMD1", "QD_RomFtaAMD2", "QD_RomFtaSST1", "QD_RomFtaSST2", "QD_Rom_CIAMD1", "QD_Rom_CIAMD2",
      "QD_Rom_CISST1", "QD_Rom_CISST2", "QD_RomHCIAMD1", "QD_RomHCIAMD2", "QD_RomHCISST1", "QD_RomHCISST2",
      "QD_Rom_T_AMD1", "QD_Rom_T_AMD2", "QD_Rom_T_SST1", "QD_Rom_T_SST2"};
  std::vector<std::uint8_t> file;
  file.reserve(13 + blocks.size());
  const std::string signature = SIGNATURES[variant];
  file.assign(signature.begin(), signature.end());
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

inline bool HasFrame(const ReceiverEmulator& emulator, const Frame12& frame) {
  for (const auto& f : emulator.FramesReceived()) {
    if (f == frame) return true;
  }
  return false;
}

// Holds a device as the CLI does, so that no one else can open it.
class SerialPortHolder {
 public:
  explicit SerialPortHolder(const std::string& device) { EXPECT_TRUE(port.OpenDevice(device, 115200)); }

 private:
  SerialPort port;
};

// Another program ("sleep") with the device open, as a terminal or a modem tool would have it.
class ProcessHoldingDevice {
 public:
  explicit ProcessHoldingDevice(const std::string& device) {
    pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(127);
      ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~ProcessHoldingDevice() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t Pid() const { return pid; }

 private:
  pid_t pid = -1;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStopRequest();
    ASSERT_FALSE(temp.path.empty());
  }
  void TearDown() override {
    ClearStopRequest();
    for (auto& e : emulators) e->Stop();
  }

  // An unpaced emulator; its device path is what -p takes.
  ReceiverEmulator& Emulator(EmulatorOptions options = {}) {
    options.fast = true;
    if (options.variant < 0) options.variant = 0;
    emulators.push_back(std::make_unique<ReceiverEmulator>(std::move(options)));
    std::string error;
    EXPECT_TRUE(emulators.back()->Start(error)) << error;
    return *emulators.back();
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  TempDir temp{"morvane-cli-test"};
  std::filesystem::path dir = temp.path;
  std::vector<std::unique_ptr<ReceiverEmulator>> emulators;
};

}  // namespace morvane
