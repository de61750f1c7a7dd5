// SPDX-License-Identifier: GPL-3.0-or-later
// The SerialPort contract through a kernel driver in the driver rig's guest:
// the device named by MORVANE_RIG_DEVICE, with a receiver emulator on the far end.

#include <cstdlib>
#include <memory>
#include <string>

#include "contract/serial_port_backend.h"
#include "contract/unread_reply_unix.h"

namespace morvane {

namespace {

class DriverBackend : public SerialPortBackend {
 public:
  std::string Receiver() const override {
    const char* device = std::getenv("MORVANE_RIG_DEVICE");
    return device != nullptr ? device : "";
  }
  // One line per run: the rig runs the suite on each of its devices in turn.
  std::string SecondReceiver() const override { return ""; }
  int SecondVariant() const override { return -1; }
  // The rig's receivers run --fast: a block is never still coming at an open.
  std::string PacedReceiver() const override { return ""; }
  std::string SilentReceiver() const override { return ""; }
  // The rig's lines are real drivers with an emulator on the far side; none stays stopped.
  std::string StoppedLine() const override { return ""; }
  std::string AbsentDevice() const override { return "/dev/no-such-device"; }

  std::shared_ptr<void> LeaveReplyUnread(const std::string& device) override {
    return LeaveReplyUnreadOnTty(device);
  }
  // The receivers' logs are on the host; the rig's scripts read them.
  bool ReceiverReported(const std::string&, const std::string&) override { return true; }
};

}  // namespace

std::unique_ptr<SerialPortBackend> MakeSerialPortBackend() { return std::make_unique<DriverBackend>(); }

}  // namespace morvane
