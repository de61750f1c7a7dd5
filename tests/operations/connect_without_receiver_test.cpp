// SPDX-License-Identifier: GPL-3.0-or-later
// The port setup and the connection check where no port opens: the stored
// choice, the port a failed open names, and the keys before the first tick.
// No receiver is needed, so these run on both dialog backends.

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "operations/comm_setup_dialog.h"
#include "operations/connect_dialog.h"
#include "portless_fixture.h"
#include "resources/dialog_templates.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

using PortSetupWithoutReceiver = PortlessTest;

constexpr int RADIO_IDS[4] = {1070, 1071, 1074, 1075};
constexpr unsigned NEVER_MS = 3600 * 1000;  // the check runs only when the test ticks

TEST_F(PortSetupWithoutReceiver, SetupChecksTheStoredPortAndNoneOutsideTheFour) {
  const struct {
    std::int32_t stored;
    int checked;  // position in RADIO_IDS, -1: none
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-1, -1}, {4, -1}, {INT32_MAX, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    std::int32_t portIndex = c.stored;
    CommSetupDialog setup(portIndex);
    uitest::RunModal(setup, [&] {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(uitest::IsChecked(setup, RADIO_IDS[i]), i == c.checked) << i;
      uitest::Click(setup, IDCANCEL);
    });
    EXPECT_EQ(portIndex, c.stored);
  }
}

TEST_F(PortSetupWithoutReceiver, FailedOpenNamesPortOneAboveTheIndexAndKeepsTheIndexStored) {
  // "Com 3" chosen on a port that cannot be opened.
  BindMissing(3);
  std::int32_t portIndex = 0;
  CommSetupDialog setup(portIndex);
  Dialog* connectDialog = nullptr;
  uitest::WhenModal(DIALOG_CONNECT, [&](Dialog& d) { connectDialog = &d; });
  const int result = uitest::RunModal(setup, [&] {
    ASSERT_TRUE(uitest::Click(setup, 1074));
    ASSERT_TRUE(uitest::Click(setup, IDOK));
  });
  uitest::ClearPendingModalActions();

  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(portIndex, 2);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].text, "open port3 error!");
  EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
  EXPECT_NE(prompts.Messages()[0].owner, &setup);
  EXPECT_EQ(prompts.Messages()[0].owner, connectDialog);
}

TEST_F(PortSetupWithoutReceiver, OkWithNoPortCheckedStoresMinusOneAndTriesPortZero) {
  std::int32_t portIndex = 9;
  CommSetupDialog setup(portIndex);
  const int result = uitest::RunModal(setup, [&] { ASSERT_TRUE(uitest::Click(setup, IDOK)); });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(portIndex, -1);
  EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"open port0 error!"});
}

TEST_F(PortSetupWithoutReceiver, LargestIndexGivesPortNumberWithoutOverflow) {
  BindMissing(std::int64_t{INT32_MAX} + 1);
  std::int32_t portIndex = INT32_MAX;
  ConnectDialog connect(portIndex, NEVER_MS);
  const int result = uitest::RunModal(connect, [&] { connect.OnTimer(ConnectDialog::TIMER_CHECK); });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  EXPECT_EQ(prompts.Messages()[0].text, "open port2147483648 error!");
  EXPECT_EQ(prompts.Messages()[0].owner, &connect);
}

TEST_F(PortSetupWithoutReceiver, EnterDoesNothingAndEscBeforeTheFirstTickOpensNoPort) {
  // A port that cannot be opened: an attempt would show "open port1 error!".
  BindMissing(1);
  std::int32_t portIndex = 0;
  ConnectDialog connect(portIndex, NEVER_MS);
  const int result = uitest::RunModal(connect, [&] {
    uitest::PressKey(connect, VK_RETURN);
    EXPECT_TRUE(connect.IsRunningModal());
    uitest::PressKey(connect, VK_ESCAPE);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(prompts.Messages().empty());
}

}  // namespace

}  // namespace morvane
