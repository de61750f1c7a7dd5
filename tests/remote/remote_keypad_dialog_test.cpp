// SPDX-License-Identifier: GPL-3.0-or-later
// The remote keypad's window and its port choice where no port opens: no
// receiver is needed, so these run on both dialog backends (the Win32 one
// under Wine). What the keypad puts on the wire is remote_keypad_test.cpp's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "remote/remote_keypad_dialog.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr int CLOSE_BUTTON = 2;
constexpr std::array<int, 4> COM_RADIOS = {1070, 1071, 1074, 1075};

class RemoteKeypadDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    // Every port the keypad could reach names a file in the test's own
    // folder that does not exist, never a real serial device.
    for (int port = 0; port <= 5; ++port) {
      environment.Set("MORVANE_COM" + std::to_string(port), dir.Path("absent-com" + std::to_string(port)).string());
    }
  }

  TempDir dir{"remote-test"};
  ScopedEnvironment environment;
  uitest::ScriptedPrompts prompts;
};

TEST_F(RemoteKeypadDialogTest, OpensCentredWithTitleIconAndTheTenLineHelpText) {
  // "！" is EF BC 81 and "：" EF BC 9A; every line, the last one too, ends in CR LF.
  const std::string help =
      "Set the Focus on me\xEF\xBC\x81\r\n"
      "And then Press the key as follow\xEF\xBC\x9A\r\n"
      "\r\n"
      "KEY 'Left'  equal 'VOL left' key\r\n"
      "KEY 'Right' equal 'VOL right' key\r\n"
      "KEY 'Up'    equal 'CH up' key\r\n"
      "KEY 'Down'  equal 'CH down' key\r\n"
      "KEY 'Space' equal 'MENU' key\r\n"
      "KEY 'Enter' equal 'OK' key\r\n"
      "KEY 'Esc' or 'Delete' equal 'EXIT' key\r\n";
  EXPECT_EQ(std::string(KEYPAD_HELP_TEXT), help);

  std::int32_t portIndex = -1;
  RemoteKeypadDialog keypad(portIndex);
  uitest::RunModal(keypad, [&] {
    EXPECT_EQ(uitest::Text(keypad, IDC_KEY_CAPTURE), help);
    EXPECT_EQ(keypad.Caption(), "Morvane 1.0");
    EXPECT_EQ(uitest::FocusedId(keypad), IDC_KEY_CAPTURE);
    EXPECT_TRUE(uitest::StandsAlone(keypad));
    EXPECT_TRUE(uitest::HasWindowIcon(keypad));
    const uitest::Rect frame = uitest::WindowFrame(keypad);
    const uitest::Rect screen = uitest::ScreenWorkArea(keypad);
    ASSERT_GT(frame.width, 0);
    EXPECT_LE(std::abs(2 * (frame.x - screen.x) + frame.width - screen.width), 4);  // integer halves of odd sizes
    EXPECT_LE(std::abs(2 * (frame.y - screen.y) + frame.height - screen.height), 4);
    uitest::Click(keypad, CLOSE_BUTTON);
  });
  EXPECT_THAT(prompts.MessageTexts(), IsEmpty());
}

TEST_F(RemoteKeypadDialogTest, RadioClickStoresThePortIndexBeforeAndRegardlessOfTheOpen) {
  std::int32_t portIndex = -1;  // all four ports point at nothing
  std::vector<std::int32_t> indexWhenReported;
  prompts.OnMessage([&](const uitest::MessageRecord&) { indexWhenReported.push_back(portIndex); });
  RemoteKeypadDialog keypad(portIndex);
  uitest::RunModal(keypad, [&] {
    for (int radio : COM_RADIOS) EXPECT_TRUE(uitest::Click(keypad, radio));
    EXPECT_TRUE(keypad.IsRunningModal());
    keypad.EndDialog(IDCANCEL);
  });
  EXPECT_THAT(prompts.MessageTexts(),
              ElementsAre("open port1 error!", "open port2 error!", "open port3 error!", "open port4 error!"));
  for (const auto& message : prompts.Messages()) EXPECT_EQ(message.caption, "Morvane 1.0");
  EXPECT_THAT(indexWhenReported, ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(portIndex, 3);
}

}  // namespace

}  // namespace morvane
