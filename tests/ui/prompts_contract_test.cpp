// SPDX-License-Identifier: GPL-3.0-or-later
// Prompts go through one replaceable interface on every backend: scripted
// prompts answer file dialogs in order and record every message.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/prompts.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

namespace {

using testing::ElementsAre;

TEST(ScriptedPrompts, AnswersFileDialogsInOrderAndRecordsEachRequest) {
  uitest::ScriptedPrompts prompts;
  prompts.QueueFile("/tmp/a/rom.bin");
  prompts.QueueCancel();
  FileRequest save;
  save.kind = FileDialogKind::Save;
  save.title = "save as rom(*.bin) file";
  save.filter = "rom image file(*.bin)|*.bin||";
  save.initialName = "rom.bin";
  save.confirmOverwrite = true;
  save.hideReadOnly = true;
  FileDialog first(save);
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(first.GetPathName(), "/tmp/a/rom.bin");
  FileDialog second(save);
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_EQ(second.GetPathName(), "");
  FileDialog third(save);  // queue empty: cancelled
  EXPECT_EQ(third.DoModal(), IDCANCEL);
  ASSERT_EQ(prompts.FileRequests().size(), 3u);
  const uitest::FileRecord& r = prompts.FileRequests()[0];
  EXPECT_EQ(r.request.kind, FileDialogKind::Save);
  EXPECT_EQ(r.request.title, "save as rom(*.bin) file");
  EXPECT_EQ(r.request.filter, "rom image file(*.bin)|*.bin||");
  EXPECT_EQ(r.request.initialName, "rom.bin");
  EXPECT_TRUE(r.request.confirmOverwrite);
  EXPECT_FALSE(r.request.fileMustExist);
}

TEST(ScriptedPrompts, RecordsMessagesRunsTheCallbackAndUninstallsItself) {
  Prompts* before = &CurrentPrompts();
  {
    uitest::ScriptedPrompts prompts;
    EXPECT_EQ(&CurrentPrompts(), &prompts);
    std::vector<std::string> seen;
    prompts.OnMessage([&](const uitest::MessageRecord& m) { seen.push_back(m.text); });
    EXPECT_EQ(MessageBox("save config info error！"), IDOK);
    MessageBox("save data error！", "error");
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].owner, nullptr);
    EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
    EXPECT_EQ(prompts.Messages()[1].caption, "error");
    EXPECT_THAT(seen, ElementsAre("save config info error！", "save data error！"));
  }
  EXPECT_EQ(&CurrentPrompts(), before);
}

}  // namespace

}  // namespace morvane
