// SPDX-License-Identifier: GPL-3.0-or-later
// The remote keypad against the receiver emulator over pseudo-terminals: what
// each button and PC key puts on the wire, how the keypad opens its port and
// how it ends.

#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/receiver_emulator.h"
#include "link/serial_port.h"
#include "pty_pair.h"
#include "remote/remote_keypad_dialog.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "ui/virtual_keys.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ElementsAreArray;
using testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Control ids of the keypad's buttons; each trailing code is the key code that button's frame
// carries, as the button table in EachButtonSendsOneKeyFrameWithItsCode confirms (1089 to 0, 1091
// to 6, 1111 to 30).
constexpr int CLOSE_BUTTON = 2;
constexpr int MUTE_BUTTON = 1089;  // code 0
constexpr int OK_BUTTON = 1091;    // code 6
constexpr int EPG_BUTTON = 1111;   // code 30
// Radio i selects COM(i+1) and stores i in the caller's port index: COM_RADIOS[0] gives index 0
// and COM1, COM_RADIOS[2] gives index 2 and COM3. The ids skip 1072 and 1073.
constexpr std::array<int, 4> COM_RADIOS = {1070, 1071, 1074, 1075};

// "ZulaPeKo" 'G' code 'A' 'N', written out.
Bytes KeyFrames(const std::vector<int>& codes) {
  Bytes out;
  for (int code : codes) {
    // Each code becomes one 12-byte frame: eight fixed header bytes, 0x47, the code cast to one
    // byte, then 0x41 0x4E. Frames are appended in order, so {0, 6} gives 24 bytes with the codes
    // at offsets 9 and 21, and an empty list gives no bytes.
    const Bytes frame = {0x5A, 0x75, 0x6C, 0x61, 0x50, 0x65, 0x4B, 0x6F,
                         0x47, static_cast<std::uint8_t>(code), 0x41, 0x4E};
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

// The same header and the same 12-byte length as a key frame. SentBytes writes it as an end
// marker, waits for the emulator to report "frame CMD_STOP", and then strips these 12 bytes off
// again.
const Bytes STOP_FRAME = {0x5A, 0x75, 0x6C, 0x61, 0x50, 0x65, 0x4B, 0x6F, 0x00, 0x02, 0x00, 0x00};

// A keypad that records what reaches the dialog's own handlers.
class ProbeKeypad : public RemoteKeypadDialog {
 public:
  using RemoteKeypadDialog::RemoteKeypadDialog;
  // Records the id and then forwards it, so the keypad behaves as before. Tests that expect an
  // empty list use it to show that keys in the capture field never turn into commands.
  void OnCommand(int id) override {
    commands.push_back(id);
    RemoteKeypadDialog::OnCommand(id);
  }
  // Counts the call and forwards it, so tests can check that Enter reaches OnOK only where they
  // expect it to.
  void OnOK() override {
    ++okCalls;
    RemoteKeypadDialog::OnOK();
  }
  // Counts the call and forwards it; each way of closing the keypad must call this exactly once.
  void OnCancel() override {
    ++cancelCalls;
    RemoteKeypadDialog::OnCancel();
  }
  std::vector<int> commands;
  int okCalls = 0;
  int cancelCalls = 0;
};

// Each test gets its own folder and environment bindings for MORVANE_COM0 to MORVANE_COM5, undone
// when the test ends. It also owns the emulators it started and a recorder of every message box.
// The keypad reaches COMn through the path in MORVANE_COMn.
class RemoteKeypadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty path means TempDir could make no folder, and ASSERT stops the test before any port
    // is bound.
    ASSERT_FALSE(dir.empty());
    // Every port the keypad could reach points into the test's own directory,
    // never at a real serial device.
    for (int port = 0; port <= 5; ++port) PointAtNothing(port);
  }

  // Destroys the emulators while the folder that holds their link paths still exists.
  void TearDown() override { emulators.clear(); }

  // Port n sets MORVANE_COMn. The port is 64-bit so that saved + 1 stays exact: INT32_MAX + 1 is
  // 2147483648 and INT32_MIN + 1 is -2147483647, with no overflow.
  void Bind(std::int64_t port, const std::string& path) {
    environment.Set("MORVANE_COM" + std::to_string(port), path);
  }

  // absent-comN is never created, so opening it fails with "No such file or directory", as the
  // tooltip test expects.
  void PointAtNothing(std::int64_t port) { Bind(port, (dir / ("absent-com" + std::to_string(port))).string()); }

  // Starts an emulated receiver and points each of `ports` at it.
  ReceiverEmulator& EmulatorOn(std::vector<std::int64_t> ports) {
    EmulatorOptions options;
    options.fast = true;
    // The link path is named after the number of emulators already started, so the first is
    // receiver0, the next receiver1, and no two share a path.
    options.linkPath = (dir / ("receiver" + std::to_string(emulators.size()))).string();
    auto emulator = std::make_unique<ReceiverEmulator>(options);
    std::string error;
    // EXPECT rather than ASSERT: a failed start is reported with its error text, but the test goes
    // on.
    EXPECT_TRUE(emulator->Start(error)) << error;
    // Several ports may lead to the same emulator; the out-of-range test relies on this.
    for (std::int64_t port : ports) Bind(port, options.linkPath);
    emulators.push_back(std::move(emulator));
    // The unique_ptr keeps the emulator at a fixed address as the vector grows, so references and
    // pointers taken from earlier calls stay valid.
    return *emulators.back();
  }

  // Everything the keypad sent to `emulator`, once it has released the port:
  // a frame sent afterwards through `port` marks the end of what arrived.
  static Bytes SentBytes(ReceiverEmulator& emulator, std::int64_t port) {
    // The open fails while the keypad still holds the port. That is why callers destroy the
    // keypad, by closing its scope, before they call this.
    SerialPort marker;
    EXPECT_TRUE(marker.Open(port, 115200)) << "the keypad still holds COM" << port;
    marker.Write(STOP_FRAME.data(), static_cast<std::uint32_t>(STOP_FRAME.size()));
    // Once the emulator has seen the marker, every byte written before it on that line has arrived
    // too.
    EXPECT_TRUE(emulator.WaitForEvent("frame CMD_STOP", 5s));
    Bytes bytes = emulator.ReceivedBytes();
    // The marker must be the last 12 bytes (12 is STOP_FRAME.size()). Anything after it would mean
    // bytes kept arriving, and then the bytes are returned unstripped.
    if (bytes.size() < STOP_FRAME.size() ||
        !std::equal(STOP_FRAME.begin(), STOP_FRAME.end(), bytes.end() - 12)) {
      ADD_FAILURE() << "the end marker did not arrive last";
      return bytes;
    }
    // What is left is only what the keypad sent. For example, 24 received bytes after one key
    // frame become that frame's 12 bytes.
    bytes.resize(bytes.size() - STOP_FRAME.size());
    return bytes;
  }

  TempDir temp{"remote-test"};
  std::filesystem::path dir = temp.path;
  ScopedEnvironment environment;
  std::vector<std::unique_ptr<ReceiverEmulator>> emulators;
  uitest::ScriptedPrompts prompts;
};

TEST_F(RemoteKeypadTest, EachButtonSendsOneKeyFrameWithItsCode) {
  struct ButtonCase {
    int buttonId;
    int code;
  };
  // All 32 codes from 0 to 31, each on its own button id; the ids are not in code order.
  const std::vector<ButtonCase> buttons = {
      {1089, 0},  {1083, 1},  {1090, 2},  {1096, 3},  {1099, 4},  {1092, 5},  {1091, 6},  {1093, 7},
      {1097, 8},  {1082, 9},  {1094, 10}, {1084, 11}, {1086, 12}, {1085, 13}, {1110, 14}, {1108, 15},
      {1107, 16}, {1106, 17}, {1105, 18}, {1104, 19}, {1103, 20}, {1102, 21}, {1101, 22}, {1100, 23},
      {1080, 24}, {1098, 25}, {1088, 26}, {1081, 27}, {1087, 28}, {1095, 29}, {1111, 30}, {1109, 31},
  };
  ReceiverEmulator& receiver = EmulatorOn({1});
  // Index 0 opens COM1, the port EmulatorOn({1}) bound.
  std::int32_t portIndex = 0;
  std::vector<int> codes;
  {  // the keypad releases its port when it is destroyed
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      for (const ButtonCase& button : buttons) {
        EXPECT_TRUE(uitest::Click(keypad, button.buttonId)) << button.buttonId;
        codes.push_back(button.code);
      }
      uitest::Click(keypad, CLOSE_BUTTON);
    });
  }
  // Checks the raw bytes and also the emulator's own decoding of the frames into key codes.
  EXPECT_EQ(SentBytes(receiver, 1), KeyFrames(codes));
  EXPECT_THAT(receiver.KeysReceived(), ElementsAreArray(codes));
  // A successful open and send raise no message box.
  EXPECT_THAT(prompts.MessageTexts(), IsEmpty());
}

TEST_F(RemoteKeypadTest, MappedPcKeysInTheCaptureFieldSendTheirCodesAndOtherKeysNothing) {
  constexpr int NOTHING = -1;
  struct PcKeyCase {
    unsigned virtualKey;
    int code;
  };
  // Digit n, on the top row or the number pad, sends the same code as the keypad's button for that
  // digit. For example, '1' (0x31) and numpad 1 (0x61) both send 23, like button 1100. Unmapped
  // keys are pressed but add nothing to the expected codes.
  const std::vector<PcKeyCase> pcKeys = {
      {0x30, 14}, {0x31, 23}, {0x32, 22}, {0x33, 21}, {0x34, 20},  // top-row digits
      {0x35, 19}, {0x36, 18}, {0x37, 17}, {0x38, 16}, {0x39, 15},
      {0x60, 14}, {0x61, 23}, {0x62, 22}, {0x63, 21}, {0x64, 20},  // keypad digits
      {0x65, 19}, {0x66, 18}, {0x67, 17}, {0x68, 16}, {0x69, 15},
      {0x26, 2},  {0x28, 10}, {0x25, 7},  {0x27, 5},               // Up, Down, Left, Right
      {0x0D, 6},  {0x20, 29}, {0x1B, 3},  {0x2E, 3},               // Enter, Space, Esc, Delete
      {0x41, NOTHING}, {0x4D, NOTHING}, {0x5A, NOTHING},           // letters
      {0x70, NOTHING}, {0x74, NOTHING}, {0x7B, NOTHING},           // F1, F5, F12
      {VK_HOME, NOTHING}, {VK_BACK, NOTHING}, {VK_PRIOR, NOTHING},
      {0x35, 19},  // a mapped key last, so a key that wrongly sent shows before it
  };
  ReceiverEmulator& receiver = EmulatorOn({1});
  std::int32_t portIndex = 0;
  std::vector<int> codes;
  {
    ProbeKeypad keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      for (const PcKeyCase& key : pcKeys) {
        EXPECT_TRUE(uitest::PressKeyOn(keypad, IDC_KEY_CAPTURE, key.virtualKey)) << key.virtualKey;
        // Only mapped keys add to the expected bytes, so any frame from an unmapped key makes the
        // comparison fail.
        if (key.code != NOTHING) codes.push_back(key.code);
      }
      EXPECT_TRUE(keypad.IsRunningModal());
      // EndDialog, not a click on the close button, so no command is recorded and the commands
      // list can stay empty.
      keypad.EndDialog(IDCANCEL);
    });
    // Capture-field keys are turned into frames without ever reaching OnCommand.
    EXPECT_THAT(keypad.commands, IsEmpty());
  }
  EXPECT_EQ(SentBytes(receiver, 1), KeyFrames(codes));
}

// A line left with the cooked settings of a fresh tty turns 0x0A into 0x0D 0x0A
// and swallows 0x11 and 0x13 as XON/XOFF: these codes must cross unchanged.
TEST_F(RemoteKeypadTest, LineControlCodesCrossACookedLineUnchanged) {
  // A bare pseudo-terminal instead of the emulator, so the test reads exactly the bytes that
  // crossed the line, through whatever settings the keypad left on it.
  PtyPair pty;
  ASSERT_TRUE(pty.IsOpen());
  ASSERT_TRUE(pty.BindPort(1));
  std::int32_t portIndex = 0;
  {
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      // These buttons send codes 10, 13, 17 and 19, the same byte values as LF, CR, XON and XOFF.
      for (int button : {1094, 1085, 1106, 1104}) uitest::Click(keypad, button);  // 0x0A 0x0D 0x11 0x13
      uitest::Click(keypad, CLOSE_BUTTON);
    });
  }
  // Four frames make exactly 48 bytes. A swallowed byte would leave this short, and an added CR
  // would show in the 50 ms read that follows.
  EXPECT_EQ(pty.ReadExactly(48, 2s), KeyFrames({0x0A, 0x0D, 0x11, 0x13}));
  EXPECT_THAT(pty.ReadAvailable(50ms), IsEmpty());
}

TEST_F(RemoteKeypadTest, HeldKeySendsOneFramePerAutoRepeatedKeyDown) {
  ReceiverEmulator& receiver = EmulatorOn({1});
  std::int32_t portIndex = 0;
  {
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      // Puts focus on the capture field and sends Up once (code 2); the four auto-repeats that
      // follow each send another 2.
      uitest::PressKeyOn(keypad, IDC_KEY_CAPTURE, VK_UP);
      for (int i = 0; i < 4; ++i) uitest::PressKey(keypad, VK_UP, true);
      // Numpad 5 sends 19, both as a fresh key-down and as a repeat, giving the final two frames.
      uitest::PressKey(keypad, VK_NUMPAD_0 + 5);
      uitest::PressKey(keypad, VK_NUMPAD_0 + 5, true);
      uitest::Click(keypad, CLOSE_BUTTON);
    });
  }
  EXPECT_EQ(SentBytes(receiver, 1), KeyFrames({2, 2, 2, 2, 2, 19, 19}));
}

TEST_F(RemoteKeypadTest, EnterAndEscInTheCaptureFieldAreSentAsKeysAndNeverReachTheDialog) {
  ReceiverEmulator& receiver = EmulatorOn({1});
  std::int32_t portIndex = 0;
  {
    ProbeKeypad keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      EXPECT_EQ(uitest::FocusedId(keypad), IDC_KEY_CAPTURE);
      // Esc in the capture field sends code 3 twice, once fresh and once as a repeat, and Enter
      // sends 6. The dialog keeps running.
      uitest::PressKey(keypad, VK_ESCAPE);
      uitest::PressKey(keypad, VK_ESCAPE, true);
      EXPECT_TRUE(keypad.IsRunningModal());
      uitest::PressKey(keypad, VK_RETURN);
      EXPECT_TRUE(keypad.IsRunningModal());
      keypad.EndDialog(IDCANCEL);
    });
    // Neither key reached OnCommand, OnOK or OnCancel.
    EXPECT_THAT(keypad.commands, IsEmpty());
    EXPECT_EQ(keypad.okCalls, 0);
    EXPECT_EQ(keypad.cancelCalls, 0);
  }
  EXPECT_EQ(SentBytes(receiver, 1), KeyFrames({3, 3, 6}));
}

TEST_F(RemoteKeypadTest, CloseButtonCloseBoxAndEscOutsideTheCaptureFieldEndTheKeypad) {
  struct CloseCase {
    const char* name;
    std::function<void(Dialog&)> close;
  };
  // Every case ends the dialog through OnCancel. Esc ends it on a key or radio button, unlike Esc
  // in the capture field.
  const std::vector<CloseCase> cases = {
      {"close button", [](Dialog& d) { uitest::Click(d, CLOSE_BUTTON); }},
      {"close box", [](Dialog& d) { uitest::ClickCloseBox(d); }},
      {"Esc on a key button", [](Dialog& d) { uitest::PressKeyOn(d, MUTE_BUTTON, VK_ESCAPE); }},
      {"Esc on a radio button", [](Dialog& d) { uitest::PressKeyOn(d, COM_RADIOS[0], VK_ESCAPE); }},
  };
  ReceiverEmulator& receiver = EmulatorOn({1});
  // A new keypad each time, destroyed at the end of the loop body, so COM1 is free again for the
  // next one.
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t portIndex = 0;
    ProbeKeypad keypad(portIndex);
    // RunModal returns the code the dialog ended with; each case must end with IDCANCEL and one
    // OnCancel call.
    EXPECT_EQ(uitest::RunModal(keypad, [&] { c.close(keypad); }), IDCANCEL);
    EXPECT_EQ(keypad.cancelCalls, 1);
  }
  // Opening and closing the keypad four times put no bytes on the line.
  EXPECT_THAT(SentBytes(receiver, 1), IsEmpty());
}

TEST_F(RemoteKeypadTest, EnterPressesAFocusedKeyButtonButNeverEndsTheKeypad) {
  ReceiverEmulator& receiver = EmulatorOn({1});
  std::int32_t portIndex = 0;
  {
    ProbeKeypad keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      // Enter on a radio button reaches OnOK once, but the dialog keeps running.
      uitest::PressKeyOn(keypad, COM_RADIOS[0], VK_RETURN);
      EXPECT_EQ(keypad.okCalls, 1);
      ASSERT_TRUE(uitest::Click(keypad, 1089));
      // Enter on the focused MUTE button presses it, so together with the click two frames of code
      // 0 go out.
      uitest::PressKeyOn(keypad, 1089, VK_RETURN);  // MUTE, focused as a mouse click leaves it
      uitest::PressKeyOn(keypad, IDCANCEL, VK_RETURN);  // the focused "close" button
      // Enter on the close button neither calls OnOK again nor ends the keypad.
      EXPECT_EQ(keypad.okCalls, 1);
      EXPECT_TRUE(keypad.IsRunningModal());
      keypad.EndDialog(IDCANCEL);
    });
  }
  EXPECT_EQ(SentBytes(receiver, 1), KeyFrames({0, 0}));
}

TEST_F(RemoteKeypadTest, OpensTheSavedPortWithItsRadioCheckedAndSendsNothingAtStart) {
  // Saved index 2 opens COM3, the only port bound to the receiver.
  ReceiverEmulator& receiver = EmulatorOn({3});
  std::int32_t portIndex = 2;
  {
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      EXPECT_THAT((std::vector<bool>{uitest::IsChecked(keypad, 1070), uitest::IsChecked(keypad, 1071),
                                     uitest::IsChecked(keypad, 1074), uitest::IsChecked(keypad, 1075)}),
                  ElementsAre(false, false, true, false));
      // The first bytes on the line must be those of the first key.
      uitest::Click(keypad, MUTE_BUTTON);
      uitest::Click(keypad, CLOSE_BUTTON);
    });
  }
  // The only frame is the mute key's, so opening the port sent nothing of its own.
  EXPECT_EQ(SentBytes(receiver, 3), KeyFrames({0}));
  EXPECT_THAT(prompts.MessageTexts(), IsEmpty());
  // Opening the saved port leaves the caller's index as it was.
  EXPECT_EQ(portIndex, 2);
}

TEST_F(RemoteKeypadTest, EachComRadioTooltipSaysWhatItOpensAndWhetherItCan) {
  EmulatorOn({2});
  std::int32_t portIndex = 1;  // the keypad holds COM2 itself: that is no obstacle
  RemoteKeypadDialog keypad(portIndex);
  uitest::RunModal(keypad, [&] {
    // A port that opens shows just its bound path; the port the keypad holds itself still counts
    // as one that opens.
    EXPECT_EQ(uitest::ToolTip(keypad, COM_RADIOS[1]), (dir / "receiver0").string());
    // Radios 0, 2 and 3 lead to absent-com1, absent-com3 and absent-com4 (i + 1), each with the
    // open error and the hint.
    for (int i : {0, 2, 3}) {
      EXPECT_EQ(uitest::ToolTip(keypad, COM_RADIOS[i]),
                (dir / ("absent-com" + std::to_string(i + 1))).string() +
                    "\nno serial port (No such file or directory): connect the receiver's cable or adapter");
    }
    uitest::Click(keypad, CLOSE_BUTTON);
  });
  EXPECT_THAT(prompts.MessageTexts(), IsEmpty());
}

TEST_F(RemoteKeypadTest, SavedPortThatCannotOpenIsReportedAndTheKeypadStaysUsable) {
  ReceiverEmulator& receiver = EmulatorOn({1});  // COM3 points at nothing
  std::int32_t portIndex = 2;
  {
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      EXPECT_TRUE(uitest::IsChecked(keypad, 1074));
      // With no port open, the mute press is dropped rather than held back for later.
      uitest::Click(keypad, MUTE_BUTTON);  // no port: nothing goes out
      EXPECT_TRUE(uitest::Click(keypad, COM_RADIOS[0]));
      EXPECT_EQ(portIndex, 0);
      uitest::Click(keypad, OK_BUTTON);
      uitest::Click(keypad, CLOSE_BUTTON);
    });
    // One message box for the failed COM3 open, with the app caption and the keypad as its owner;
    // checked while the keypad still exists.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, "open port3 error!");
    EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
    EXPECT_EQ(prompts.Messages()[0].owner, &keypad);
  }
  // Only the OK button's code 6, sent after COM1 opened; the earlier mute press is lost.
  EXPECT_EQ(SentBytes(receiver, 1), KeyFrames({6}));
}

TEST_F(RemoteKeypadTest, FailedOpenReleasesThePortOpenBefore) {
  ReceiverEmulator& receiver = EmulatorOn({1});  // COM2 points at nothing
  std::int32_t portIndex = 0;
  {
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      uitest::Click(keypad, MUTE_BUTTON);
      // COM2 fails to open, and COM1 is released rather than kept as the port in use.
      uitest::Click(keypad, COM_RADIOS[1]);
      uitest::Click(keypad, OK_BUTTON);  // no port any more
      SerialPort other;  // COM1 is free again while the keypad still runs
      // The open succeeds only because the keypad let go of COM1 when COM2 failed.
      EXPECT_TRUE(other.Open(1, 115200));
      uitest::Click(keypad, CLOSE_BUTTON);
    });
  }
  EXPECT_THAT(prompts.MessageTexts(), ElementsAre("open port2 error!"));
  // The index follows the clicked radio even though its port did not open.
  EXPECT_EQ(portIndex, 1);
  EXPECT_EQ(SentBytes(receiver, 1), KeyFrames({0}));
}

TEST_F(RemoteKeypadTest, PortIndexOutsideZeroToThreeOpensNothingUntilARadioIsClicked) {
  // Each value gets a new emulator bound to COM1 and COM(saved + 1): -1 binds COM0, 4 binds COM5
  // (the reason SetUp covers ports 0 to 5), INT32_MAX binds 2147483648 and INT32_MIN binds
  // -2147483647.
  for (std::int32_t saved : {-1, 4, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(saved);
    // The port a careless "index + 1" would open leads to the same receiver as COM1.
    ReceiverEmulator& receiver = EmulatorOn({1, std::int64_t{saved} + 1});
    std::int32_t portIndex = saved;
    {
      RemoteKeypadDialog keypad(portIndex);
      uitest::RunModal(keypad, [&] {
        // No radio is checked, and the mute press and the Up key send nothing and change no index.
        for (int radio : COM_RADIOS) EXPECT_FALSE(uitest::IsChecked(keypad, radio));
        uitest::Click(keypad, MUTE_BUTTON);
        uitest::PressKeyOn(keypad, IDC_KEY_CAPTURE, VK_UP);
        EXPECT_EQ(portIndex, saved);
        EXPECT_TRUE(uitest::Click(keypad, COM_RADIOS[0]));
        EXPECT_EQ(portIndex, 0);
        uitest::Click(keypad, EPG_BUTTON);
        uitest::Click(keypad, CLOSE_BUTTON);
      });
    }
    EXPECT_THAT(prompts.MessageTexts(), IsEmpty());
    // Only the EPG frame (30), sent after COM1 was opened by its radio.
    EXPECT_EQ(SentBytes(receiver, 1), KeyFrames({30}));
  }
}

TEST_F(RemoteKeypadTest, EachRadioButtonOpensItsOwnPort) {
  std::vector<ReceiverEmulator*> receivers;
  // One receiver each for COM1 to COM4, kept by pointer, which stays valid as the emulators vector
  // grows.
  for (std::int64_t port = 1; port <= 4; ++port) receivers.push_back(&EmulatorOn({port}));
  const std::array<int, 4> digitButtons = {1100, 1101, 1102, 1103};  // "1" to "4": codes 23 to 20
  std::int32_t portIndex = -1;
  {
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      for (std::size_t i = 0; i < 4; ++i) {
        uitest::Click(keypad, COM_RADIOS[i]);
        uitest::Click(keypad, digitButtons[i]);
      }
      uitest::Click(keypad, CLOSE_BUTTON);
    });
  }
  EXPECT_THAT(prompts.MessageTexts(), IsEmpty());
  // The last radio clicked was COM4, index 3.
  EXPECT_EQ(portIndex, 3);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    // Each receiver got only the digit sent while its port was chosen: COM1 got 23, COM2 22, COM3
    // 21 and COM4 20.
    EXPECT_EQ(SentBytes(*receivers[i], static_cast<std::int64_t>(i + 1)), KeyFrames({23 - static_cast<int>(i)}));
  }
}

// The service record: one line per key session, when the port changes or the keypad closes.
TEST_F(RemoteKeypadTest, EachKeySessionWritesOneLineToTheServiceRecord) {
  const std::string record = (dir / "record.jsonl").string();
  ::setenv("MORVANE_RECORD", record.c_str(), 1);
  EmulatorOn({1});
  std::int32_t portIndex = 0;
  {
    RemoteKeypadDialog keypad(portIndex);
    uitest::RunModal(keypad, [&] {
      // Three keys on COM1 make up the first session.
      for (const int button : {1089, 1083, 1090}) EXPECT_TRUE(uitest::Click(keypad, button));
      EXPECT_TRUE(uitest::Click(keypad, COM_RADIOS[2]));  // COM3 points at nothing
      uitest::Click(keypad, CLOSE_BUTTON);
    });
  }
  ::unsetenv("MORVANE_RECORD");
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two lines: one for the COM1 session ending when the radio switched, and one for the failed
  // COM3 open. Closing with no port open adds no third line. A missing file gives zero lines and
  // fails here.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("\"operation\":\"key\""));
  EXPECT_THAT(lines[0], HasSubstr("\"port\":\"COM1\""));
  EXPECT_THAT(lines[0], HasSubstr("\"result\":\"ok\""));
  EXPECT_THAT(lines[0], HasSubstr("\"message\":\"3 keys sent\""));
  EXPECT_THAT(lines[1], HasSubstr("\"port\":\"COM3\""));
  EXPECT_THAT(lines[1], HasSubstr("\"result\":\"failed\""));
  EXPECT_THAT(lines[1], HasSubstr("\"message\":\"open port3 error!\""));
  EXPECT_THAT(prompts.MessageTexts(), ElementsAre("open port3 error!"));
}

}  // namespace

}  // namespace morvane
