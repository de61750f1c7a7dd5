// SPDX-License-Identifier: GPL-3.0-or-later
// The port setup and the connection check against the receiver emulator.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>

#include "link/port_list.h"
#include "link/serial_port.h"
#include "operations/comm_setup_dialog.h"
#include "operations/connect_dialog.h"
#include "read_fixture.h"
#include "resources/dialog_templates.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
using ConnectTest = OperationsTest;

constexpr unsigned NEVER_MS = 3600 * 1000;  // the check runs only when the test ticks

// Whether another program could open COM port right now.
bool PortIsFree(std::int64_t port) {
  // Opening at 115200 succeeds only while nobody else holds the port, so a success means another
  // program could take it now.
  SerialPort other;
  return other.Open(port, 115200);
}

TEST_F(ConnectTest, SetupStoresPortAndSaysConnectOkWhileThePortIsStillHeld) {
  StartEmulator(2);
  std::int32_t portIndex = 0;
  CommSetupDialog setup(portIndex);
  bool heldWhileShown = false;
  // The callback runs while the message is on screen, so the probe tells whether setup still holds
  // port 2 at that moment.
  prompts.OnMessage([&](const uitest::MessageRecord&) { heldWhileShown = !PortIsFree(2); });

  const int result = uitest::RunModal(setup, [&] {
    EXPECT_TRUE(uitest::IsChecked(setup, 1070));
    ASSERT_TRUE(uitest::Click(setup, 1071));  // "Com 2"
    ASSERT_TRUE(uitest::Click(setup, IDOK));
  });

  EXPECT_EQ(result, IDOK);
  // Clicking "Com 2" stores index 1: the stored index is the port number minus one.
  EXPECT_EQ(portIndex, 1);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].text, "connect ok!");
  EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
  EXPECT_EQ(prompts.Messages()[0].owner, &setup);
  EXPECT_TRUE(heldWhileShown);
  // Once the dialog has closed, the port can be opened again.
  EXPECT_TRUE(PortIsFree(2));
  EXPECT_EQ(ReceivedAfter("frame CMD_CONNECT"), W_CONNECT);
}

// A program with the port open and no lock (cat, a terminal) would take the
// receiver's answer: the check refuses the port with "open port2 error!", its
// button's tooltip names the program, and nothing is sent.
TEST_F(ConnectTest, APortAnotherProgramHasOpenIsRefusedAndItsTooltipNamesIt) {
  ReceiverEmulator& receiver = StartEmulator(2);
  // The redirection opens the receiver's device read-write on descriptor 3, and exec replaces the
  // shell with sleep under the same pid, so the port's holder is named "sleep".
  const std::string redirect = "exec sleep 30 3<>" + receiver.DevicePath();
  const char* argv[] = {"sh", "-c", redirect.c_str(), nullptr};
  pid_t holder = 0;
  ASSERT_EQ(::posix_spawnp(&holder, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Spawning and exec finish on their own time, so this polls ProbePort for up to 10 s until sleep
  // shows as the holder.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && ProbePort(receiver.DevicePath()).holderName != "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string inUse = "in use by sleep (pid " + std::to_string(holder) + "): close it, then try again";
  std::int32_t portIndex = 0;
  CommSetupDialog setup(portIndex);
  uitest::RunModal(setup, [&] {
    EXPECT_EQ(uitest::ToolTip(setup, 1071), Path("com2") + "\n" + inUse);
    ASSERT_TRUE(uitest::Click(setup, 1071));  // "Com 2"
    ASSERT_TRUE(uitest::Click(setup, IDOK));
    // Cancel is clicked only when the refusal message appeared, so the dialog does not stay open.
    if (!prompts.Messages().empty()) uitest::Click(setup, IDCANCEL);
  });
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_FALSE(prompts.Messages().empty());
  EXPECT_EQ(prompts.Messages()[0].text, "open port2 error!");
  // The refusal happens before anything is written, so the receiver got no bytes.
  EXPECT_TRUE(receiver.ReceivedBytes().empty());
}

TEST_F(ConnectTest, EachComButtonsTooltipSaysWhatItOpensAndWhetherItCan) {
  StartEmulator(2);
  // Com 3 is bound to a path with no device behind it, so its tooltip carries the open error on a
  // second line after the path.
  BindMissing(3);
  std::int32_t portIndex = 0;
  CommSetupDialog setup(portIndex);
  uitest::RunModal(setup, [&] {
    EXPECT_EQ(uitest::ToolTip(setup, 1071), Path("com2"));
    EXPECT_EQ(uitest::ToolTip(setup, 1074), Path("no-such-device") + "\nno serial port (No such file or directory): "
                                                                     "connect the receiver's cable or adapter");
    // Com 1 and Com 4 are whatever this PC has, by the same rule.
    EXPECT_EQ(uitest::ToolTip(setup, 1070), DescribeComPort(1));
    EXPECT_EQ(uitest::ToolTip(setup, 1075), DescribeComPort(4));
    uitest::Click(setup, IDCANCEL);
  });
}

TEST_F(ConnectTest, CancelAndEscStoreNothingAndCheckNothing) {
  StartEmulator(4);
  for (bool useEsc : {false, true}) {
    // Starts at 1, so a wrongly stored Com 4 would show up as 3.
    std::int32_t portIndex = 1;
    CommSetupDialog setup(portIndex);
    const int result = uitest::RunModal(setup, [&] {
      ASSERT_TRUE(uitest::Click(setup, 1075));  // "Com 4"
      if (useEsc) {
        uitest::PressKey(setup, VK_ESCAPE);
      } else {
        uitest::Click(setup, IDCANCEL);
      }
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(portIndex, 1);
  }
  EXPECT_TRUE(prompts.Messages().empty());
  EXPECT_TRUE(emulator->ReceivedBytes().empty());
}

TEST_F(ConnectTest, NoAnswerAfterAboutTwoSecondsOfSilenceOrAtOnceForOtherTwelveBytes) {
  const struct {
    const char* name;
    bool silent;
    bool quick;  // ends well before the two-second poll
  } cases[] = {{"silence", true, false}, {"variant frame", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorOptions options;
    options.silent = c.silent;
    // NotAccepted makes the emulator answer with its VariantFrame: twelve bytes that are not the
    // acknowledgement.
    if (!c.silent) options.replyFault = ReplyFault::NotAccepted;  // its VariantFrame instead of PLAIN_ACK
    StartEmulator(1, options);
    // Drops the messages of the previous case, so the count below covers this case only.
    prompts.Clear();

    std::int32_t portIndex = 0;
    // With NEVER_MS the timer never fires by itself, so the check runs only at the explicit
    // OnTimer call and its duration can be timed.
    ConnectDialog connect(portIndex, NEVER_MS);
    bool heldWhileShown = false;
    int barWhileShown = -1;
    prompts.OnMessage([&](const uitest::MessageRecord&) {
      heldWhileShown = !PortIsFree(1);
      barWhileShown = uitest::ProgressPos(connect, ConnectDialog::IDC_PROGRESS);
    });
    Clock::duration took{};
    const int result = uitest::RunModal(connect, [&] {
      EXPECT_EQ(uitest::ProgressPos(connect, ConnectDialog::IDC_PROGRESS), 60);
      const auto start = Clock::now();
      connect.OnTimer(ConnectDialog::TIMER_CHECK);
      took = Clock::now() - start;
    });

    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "no answer！");
    EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
    EXPECT_EQ(prompts.Messages()[0].owner, &connect);
    // No timers of the dialog run while the message is shown, so no second check can start behind
    // it.
    EXPECT_TRUE(prompts.Messages()[0].ownerTimers.empty());
    EXPECT_TRUE(heldWhileShown);
    EXPECT_EQ(barWhileShown, 60);
    if (c.quick) {
      EXPECT_LT(took, std::chrono::milliseconds(1500));
    } else {
      // Silence waits out the poll of about two seconds; 1900 ms leaves room below the nominal
      // time.
      EXPECT_GE(took, std::chrono::milliseconds(1900));
    }
    // After a failed check, CMD_STOP follows the CMD_CONNECT frame.
    EXPECT_EQ(ReceivedAfter("frame CMD_STOP"), Concat({W_CONNECT, W_STOP}));
    // Stops this emulator before the next case starts its own.
    emulator->Stop();
  }
}

TEST_F(ConnectTest, EscInTheConnectDialogClosesSetupWithoutConnectOk) {
  StartEmulator(1);
  std::int32_t portIndex = 3;
  CommSetupDialog setup(portIndex);
  // Pressed as soon as the check dialog runs, well before its 200 ms tick.
  uitest::WhenModal(DIALOG_CONNECT, [](Dialog& d) { uitest::PressKey(d, VK_ESCAPE); });
  const int result = uitest::RunModal(setup, [&] {
    ASSERT_TRUE(uitest::Click(setup, 1070));
    ASSERT_TRUE(uitest::Click(setup, IDOK));
  });
  // Drops the queued key action, so it cannot fire on a later modal dialog.
  uitest::ClearPendingModalActions();
  EXPECT_EQ(result, IDOK);
  // OK still stores Com 1 as index 0 even though the check was left with Esc.
  EXPECT_EQ(portIndex, 0);
  EXPECT_TRUE(prompts.Messages().empty());
  // Esc came before the first tick, so no frame was sent.
  EXPECT_TRUE(emulator->ReceivedBytes().empty());
}

}  // namespace

}  // namespace morvane
