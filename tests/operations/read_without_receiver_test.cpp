// SPDX-License-Identifier: GPL-3.0-or-later
// The read up to the open of its port: the save-as question, a destination
// that cannot be created and a port that cannot be opened. No receiver is
// needed, so these run on both dialog backends.

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "operations/read_software_dialog.h"
#include "portless_fixture.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

using ReadWithoutReceiver = PortlessTest;
using R = ReadSoftwareDialog;

// The destination is opened before the port, so one that cannot take the
// image fails before the receiver is asked.
TEST_F(ReadWithoutReceiver, DestinationThatCannotBeCreatedFailsBeforeThePortIsOpened) {
  // A port that cannot be opened: an attempt would show "open port1 error!".
  BindMissing(1);
  prompts.QueueFile(Path("missing/rom.bin"));
  std::int32_t portIndex = 0;
  R dialog(portIndex);
  bool shown = false;
  EXPECT_EQ(uitest::RunModal(dialog, [&] { shown = true; }), IDCANCEL);
  EXPECT_FALSE(shown);
  ASSERT_EQ(prompts.MessageTexts(), std::vector<std::string>{"create file error!"});
  EXPECT_EQ(prompts.Messages()[0].owner, &dialog);
  EXPECT_FALSE(prompts.Messages()[0].ownerVisible);
}

TEST_F(ReadWithoutReceiver, SaveAsAsksFirstAndWhenCancelledOpensNoPort) {
  // A port that cannot be opened: an attempt would show "open port1 error!".
  BindMissing(1);
  prompts.QueueCancel();
  std::int32_t portIndex = 0;
  R dialog(portIndex);
  bool shown = false;
  EXPECT_EQ(uitest::RunModal(dialog, [&] { shown = true; }), IDCANCEL);

  EXPECT_FALSE(shown);
  EXPECT_TRUE(prompts.Messages().empty());
  ASSERT_EQ(prompts.FileRequests().size(), 1u);
  const FileRequest& r = prompts.FileRequests()[0].request;
  EXPECT_EQ(r.kind, FileDialogKind::Save);
  EXPECT_EQ(r.title, "save as rom(*.bin) file");
  EXPECT_EQ(r.filter, "rom image file(*.bin)|*.bin||");
  EXPECT_EQ(r.initialName, "rom.bin");
  EXPECT_EQ(r.defaultExtension, "");
  EXPECT_TRUE(r.confirmOverwrite);
  EXPECT_TRUE(r.hideReadOnly);
  EXPECT_EQ(r.owner, nullptr);
}

TEST_F(ReadWithoutReceiver, PortThatCannotBeOpenedIsNamedByItsNumber) {
  const struct {
    std::int32_t index;
    const char* text;
  } cases[] = {{2, "open port3 error!"}, {-1, "open port0 error!"}, {INT32_MAX, "open port2147483648 error!"}};
  BindMissing(3);
  BindMissing(std::int64_t{INT32_MAX} + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    prompts.Clear();
    prompts.QueueFile(Path("rom.bin"));
    std::int32_t portIndex = c.index;
    R dialog(portIndex);
    bool shown = false;
    EXPECT_EQ(uitest::RunModal(dialog, [&] { shown = true; }), IDCANCEL);
    EXPECT_FALSE(shown);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text, c.text);
    EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
    EXPECT_EQ(prompts.Messages()[0].owner, &dialog);
    EXPECT_FALSE(prompts.Messages()[0].ownerVisible);
    EXPECT_FALSE(std::filesystem::exists(Path("rom.bin")));
  }
}

}  // namespace

}  // namespace morvane
