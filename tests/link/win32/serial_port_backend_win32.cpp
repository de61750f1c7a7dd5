// SPDX-License-Identifier: GPL-3.0-or-later
// The SerialPort contract over Wine's COM ports, with the Linux receiver
// emulators that with-receivers.sh puts on them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "com_ports.h"
#include "contract/serial_port_backend.h"
#include "link/command_frame.h"

namespace morvane {

namespace {

using namespace comtest;

// Builds the Win32 device name from a port number, so 3 gives "COM3"; the methods below undo this
// with substr(3), which relies on the three-letter prefix.
std::string Com(std::int64_t port) { return "COM" + std::to_string(port); }

class ComPortBackend : public SerialPortBackend {
 public:
  std::string Receiver() const override { return Com(TWO_MIB_PORT); }
  std::string SecondReceiver() const override { return Com(SECOND_PORT); }
  int SecondVariant() const override { return SECOND_VARIANT; }
  std::string PacedReceiver() const override { return Com(PACED_PORT); }
  std::string SilentReceiver() const override { return Com(SILENT_PORT); }
  std::string StoppedLine() const override { return Com(STOPPED_PORT); }
  std::string AbsentDevice() const override { return Com(ABSENT_PORT); }

  // Wine keeps what the driver holds after the other opener closes.
  std::shared_ptr<void> LeaveReplyUnread(const std::string& device) override {
    // Parses what follows "COM" as the port number, so "COM7" gives port 7, and opens that port
    // through a second handle.
    OtherOpener other(std::stoll(device.substr(3)));
    EXPECT_TRUE(other.Opened()) << device;
    if (!other.Opened()) return nullptr;
    const FrameBytes connect = MakeFrame(CMD_CONNECT, FRAME_KIND_COMMAND, 0, 0).Bytes();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(other.Handle(), connect.data(), FRAME_SIZE, &written, nullptr));
    COMSTAT status{};
    DWORD errors = 0;
    // Polls the driver's input count every 10 ms, for at most 500 tries (about 5 s), until a whole
    // reply frame is queued.
    for (int i = 0; i < 500 && status.cbInQue < FRAME_SIZE; ++i) {
      Sleep(10);
      EXPECT_TRUE(ClearCommError(other.Handle(), &errors, &status));
    }
    EXPECT_GE(status.cbInQue, FRAME_SIZE);
    // Nothing needs holding: `other` closes when this returns, and the reply stays behind in the
    // driver.
    return nullptr;
  }

  bool ReceiverReported(const std::string& device, const std::string& text) override {
    // Uses the same "COM" prefix split to turn the device name back into the port number whose
    // receiver events are awaited.
    return WaitForReceiverEvent(std::stoll(device.substr(3)), text);
  }
};

}  // namespace

std::unique_ptr<SerialPortBackend> MakeSerialPortBackend() { return std::make_unique<ComPortBackend>(); }

}  // namespace morvane
