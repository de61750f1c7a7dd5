// SPDX-License-Identifier: GPL-3.0-or-later
// Prompts on every backend: the platform's own message boxes and file
// dialogs as a user answers them, and the one replaceable interface that
// lets scripted prompts answer in their place.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <string>
#include <vector>

#include "resources/product.h"
#include "ui/dialog.h"
#include "ui/prompts.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"
#include "testsupport/temp_dir.h"

namespace morvane {

namespace {

using testing::ElementsAre;
using namespace uitest;

// Builds the request that the ROM file dialogs share. fileMustExist is set only for Open, so a
// Save may name a file that does not exist yet.
FileRequest RomRequest(FileDialogKind kind, const char* title) {
  FileRequest request;
  request.kind = kind;
  request.title = title;
  request.filter = "rom image file(*.bin)|*.bin||";
  request.initialName = "rom.bin";
  request.hideReadOnly = true;
  request.confirmOverwrite = true;
  request.fileMustExist = kind == FileDialogKind::Open;
  return request;
}

TEST(Prompts, MessageBoxWithoutOwnerShowsItsCaptionAndTextAndReturnsOk) {
  PromptView seen;
  // WhenPromptUp queues an action that runs once the real prompt is on screen. It must be queued
  // before the blocking call, which returns only after the action answers.
  WhenPromptUp([&] {
    seen = ShownPrompt();
    AcceptPrompt();
  });
  EXPECT_EQ(MessageBox("save data error！", ERROR_CAPTION), IDOK);
  // Zero pending actions shows that this prompt used up the queued answer and left nothing for the
  // next test.
  EXPECT_EQ(ClearPendingPromptActions(), 0);
  EXPECT_TRUE(seen.shown);
  EXPECT_FALSE(seen.fileDialog);
  EXPECT_EQ(seen.caption, ERROR_CAPTION);
  EXPECT_EQ(seen.text, "save data error！");
}

TEST(Prompts, YesNoQuestionShowsItsCaptionAndTextAndReturnsTheAnswer) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    PromptView seen;
    WhenPromptUp([&] {
      seen = ShownPrompt();
      // CancelPrompt answers No, AcceptPrompt answers Yes.
      yes ? AcceptPrompt() : CancelPrompt();
    });
    EXPECT_EQ(CurrentPrompts().AskYesNo(nullptr, "Stop the bench?\nCOM1 is being written.", "Service bench"), yes);
    EXPECT_EQ(ClearPendingPromptActions(), 0);
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(seen.fileDialog);
    EXPECT_EQ(seen.caption, "Service bench");
    EXPECT_EQ(seen.text, "Stop the bench?\nCOM1 is being written.");
  }
}

TEST(Prompts, SaveAsDialogReturnsTheTypedPathAndAsksBeforeReplacing) {
  const TempDir folder{"morvane-prompts"};
  const std::filesystem::path target = folder.Path("read.bin");
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists);
    // The second pass creates the file first, so the save dialog must ask before replacing it.
    if (exists) std::ofstream(target) << "old";
    PromptView seen;
    PromptView question;
    WhenPromptUp([&] {
      seen = ShownPrompt();
      AcceptPrompt(target.string());
    });
    if (exists) {
      // A second action answers the overwrite question, which comes up only when the target
      // exists. In the first pass nothing is queued for it, and question.shown stays false.
      WhenPromptUp([&] {
        question = ShownPrompt();
        AcceptPrompt();
      });
    }
    FileDialog dialog(RomRequest(FileDialogKind::Save, "save as rom(*.bin) file"));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(ClearPendingPromptActions(), 0);
    EXPECT_EQ(dialog.GetPathName(), target.string());
    EXPECT_TRUE(seen.fileDialog);
    EXPECT_EQ(seen.caption, "save as rom(*.bin) file");
    EXPECT_EQ(seen.fileName, "rom.bin");
    EXPECT_EQ(question.shown, exists);
    if (exists) {
      // The replace question carries the file dialog's title as its caption.
      EXPECT_EQ(question.caption, "save as rom(*.bin) file");
    }
  }
}

TEST(Prompts, OpenDialogReturnsAnExistingFileAndNothingWhenCancelled) {
  const TempDir folder{"morvane-prompts"};
  const std::filesystem::path target = folder.Path("image.bin");
  std::ofstream(target) << "image";
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    PromptView seen;
    WhenPromptUp([&] {
      seen = ShownPrompt();
      cancel ? CancelPrompt() : AcceptPrompt(target.string());
    });
    FileDialog dialog(RomRequest(FileDialogKind::Open, "open rom(*.bin) file"));
    EXPECT_EQ(dialog.DoModal(), cancel ? IDCANCEL : IDOK);
    EXPECT_EQ(ClearPendingPromptActions(), 0);
    EXPECT_EQ(seen.caption, "open rom(*.bin) file");
    // A cancelled dialog leaves GetPathName empty.
    EXPECT_EQ(dialog.GetPathName(), cancel ? "" : target.string());
  }
}

TEST(ScriptedPrompts, AnswersFileDialogsInOrderAndRecordsEachRequest) {
  // While it lives, ScriptedPrompts answers in place of the real prompts. Queued answers are used
  // first in, first out.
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
  // All three requests are recorded, including the one cancelled because the queue was empty.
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
  // Kept so the test can show that the scripted prompts put the previous prompts back when they go
  // out of scope.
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
    // With no caption given, MessageBox uses the default caption. The second call shows that an
    // explicit caption replaces it.
    EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
    EXPECT_EQ(prompts.Messages()[1].caption, "error");
    EXPECT_THAT(seen, ElementsAre("save config info error！", "save data error！"));
  }
  EXPECT_EQ(&CurrentPrompts(), before);
}

TEST(ScriptedPrompts, AnswersQuestionsInOrderAndNoOnceTheQueueIsEmpty) {
  uitest::ScriptedPrompts prompts;
  prompts.QueueAnswer(true);
  EXPECT_TRUE(CurrentPrompts().AskYesNo(nullptr, "first?", "q"));
  // Only one answer was queued, so the second question gets No.
  EXPECT_FALSE(CurrentPrompts().AskYesNo(nullptr, "second?", "q"));
  ASSERT_EQ(prompts.Messages().size(), 2u);
  // Questions are recorded among the messages, with question set.
  EXPECT_TRUE(prompts.Messages()[0].question);
  EXPECT_EQ(prompts.Messages()[1].text, "second?");
}

}  // namespace

}  // namespace morvane
