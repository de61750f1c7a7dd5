// SPDX-License-Identifier: GPL-3.0-or-later
// The wait for a receiver that reboots: nothing sent during the quiet time,
// then a connection check a second until it answers or the limit is reached.

#include <atomic>
#include <algorithm>
#include <chrono>

#include "cli_fixture.h"
#include "service/reboot_wait.h"

namespace morvane {

namespace {

using namespace std::chrono_literals;

std::size_t Checks(const ReceiverEmulator& receiver) {
  const auto frames = receiver.FramesReceived();
  return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), F_CONNECT));
}

std::size_t Ignored(const ReceiverEmulator& receiver) {
  const auto events = receiver.Events();
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [](const std::string& e) { return e == "ignored 12 off"; }));
}

TEST_F(CliTest, RestartWaitEndsAtItsLimitWhenTheReceiverStaysOff) {
  EmulatorOptions options;
  options.startOff = true;
  ReceiverEmulator& receiver = Emulator(options);
  const PortTarget target{receiver.LinkPath(), receiver.LinkPath(), 0};
  const RebootWaitOutcome outcome = WaitForRestart(target, 200, 2500);
  EXPECT_EQ(outcome.end, RebootWaitEnd::TimedOut);
  // One check a second: three in two and a half seconds, each lost on the dead line.
  EXPECT_EQ(outcome.attempts, 3u);
  EXPECT_TRUE(receiver.WaitForEvent("ignored 12 off", 2s));
  EXPECT_EQ(Ignored(receiver), 3u) << ::testing::PrintToString(receiver.Events());
}

TEST_F(CliTest, RestartWaitEndsWhenTheReceiverIsSwitchedOnAndAnswers) {
  EmulatorOptions options;
  options.startOff = true;
  // Set once the emulator runs; its own thread reads it.
  std::atomic<ReceiverEmulator*> switched{nullptr};
  // The second lost check switches it on: the third is answered.
  int lost = 0;
  options.onEvent = [&](const std::string& line) {
    if (line == "ignored 12 off" && ++lost == 2) switched.load()->PowerOn();
  };
  ReceiverEmulator& receiver = Emulator(options);
  switched.store(&receiver);
  const RebootWaitOutcome outcome = WaitForRestart({receiver.LinkPath(), receiver.LinkPath(), 0}, 0, 60000);
  EXPECT_EQ(outcome.end, RebootWaitEnd::Answered);
  EXPECT_EQ(outcome.attempts, 3u);
  // Two checks met the dead line, the third reached the receiver.
  EXPECT_EQ(Ignored(receiver), 2u);
  EXPECT_EQ(Checks(receiver), 1u);
}

TEST_F(CliTest, RestartWaitSendsNothingDuringTheQuietTimeWhenStopped) {
  ReceiverEmulator& receiver = Emulator();
  RequestStop();
  const RebootWaitOutcome outcome = WaitForRestart({receiver.LinkPath(), receiver.LinkPath(), 0}, 60000, 60000);
  EXPECT_EQ(outcome.end, RebootWaitEnd::Stopped);
  EXPECT_EQ(outcome.attempts, 0u);
  EXPECT_TRUE(receiver.ReceivedBytes().empty());
}

TEST_F(CliTest, RestartWaitOnAPortThatDoesNotOpenSaysWhy) {
  const std::string missing = Path("no-such-device");
  const RebootWaitOutcome outcome = WaitForRestart({missing, missing, 0}, 0, 60000);
  EXPECT_EQ(outcome.end, RebootWaitEnd::PortFailed);
  EXPECT_NE(outcome.message.find("No such file or directory"), std::string::npos) << outcome.message;
}

}  // namespace

}  // namespace morvane
