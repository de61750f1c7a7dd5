// SPDX-License-Identifier: GPL-3.0-or-later
// The SerialPort contract over pseudo-terminals: receiver emulators run in
// this process, each on a pseudo-terminal of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "contract/serial_port_backend.h"
#include "contract/unread_reply_unix.h"
#include "emulator/receiver_emulator.h"

namespace morvane {

namespace {

// The same constant builds the second emulator and is returned by SecondVariant, so the two always
// agree.
constexpr int SECOND_VARIANT = 2;

// `fast` defaults to true; only paced_ is built with false.
EmulatorOptions Options(int variant, bool silent, bool fast = true) {
  EmulatorOptions options;
  options.variant = variant;
  options.fast = fast;
  options.silent = silent;
  return options;
}

EmulatorOptions Stopped() {
  EmulatorOptions options = Options(0, false);
  options.stoppedLine = true;
  return options;
}

class PtyBackend : public SerialPortBackend {
 public:
  // Each emulator gets a pseudo-terminal of its own, so the contract tests can address each one by
  // its device path.
  PtyBackend()
      : receiver_(Options(1, false)),
        second_(Options(SECOND_VARIANT, false)),
        paced_(Options(1, false, false)),
        silent_(Options(0, true)),
        stopped_(Stopped()) {
    for (ReceiverEmulator* emulator : {&receiver_, &second_, &paced_, &silent_, &stopped_}) {
      std::string error;
      // Because of the short-circuit, Start is not called for any emulator after the first one
      // that fails. Their error strings stay empty.
      started_ = started_ && emulator->Start(error);
      EXPECT_TRUE(error.empty()) << error;
    }
  }

  // Only Receiver checks started_ and returns an empty path when a start failed; the other
  // accessors return their paths regardless.
  std::string Receiver() const override { return started_ ? receiver_.DevicePath() : ""; }
  std::string SecondReceiver() const override { return second_.DevicePath(); }
  int SecondVariant() const override { return SECOND_VARIANT; }
  std::string PacedReceiver() const override { return paced_.DevicePath(); }
  std::string SilentReceiver() const override { return silent_.DevicePath(); }
  std::string StoppedLine() const override { return stopped_.DevicePath(); }
  std::string AbsentDevice() const override { return "/dev/no-such-device"; }

  // The returned shared_ptr<void> owns whatever LeaveReplyUnreadOnTty set up for the device.
  std::shared_ptr<void> LeaveReplyUnread(const std::string& device) override {
    return LeaveReplyUnreadOnTty(device);
  }
  bool ReceiverReported(const std::string& device, const std::string& text) override {
    // stopped_ is not searched, so its device, like any unknown path, gives false. A match waits
    // up to 5 s for the event text.
    for (const ReceiverEmulator* emulator : {&receiver_, &second_, &paced_, &silent_}) {
      if (emulator->DevicePath() == device) return emulator->WaitForEvent(text, std::chrono::seconds(5));
    }
    return false;
  }

 private:
  ReceiverEmulator receiver_;
  ReceiverEmulator second_;
  ReceiverEmulator paced_;
  ReceiverEmulator silent_;
  ReceiverEmulator stopped_;
  bool started_ = true;
};

}  // namespace

// Each call builds a new backend, which starts five emulators of its own.
std::unique_ptr<SerialPortBackend> MakeSerialPortBackend() { return std::make_unique<PtyBackend>(); }

}  // namespace morvane
