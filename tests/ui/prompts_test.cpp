// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/prompts.h"
#include "ui/qt_bridge.h"
#include "ui/wait_cursor.h"
#include "resources/dialog_templates.h"
#include "uitest/dialog_driver.h"
#include "uitest/scripted_prompts.h"

namespace morvane {

using testing::ElementsAre;

// Filter strings are label|patterns pairs. Several patterns are joined with spaces in parentheses
// after the label, and pairs are joined by ";;". A label whose parentheses already list exactly
// its patterns is kept as it is, while "image(*.bin)" with pattern *.rom gets " (*.rom)" appended.
// Empty input, or a label with no pattern, gives an empty string.
TEST(FileFilter, ConvertsToQtNameFilters) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"rom image file(*.bin)|*.bin||", "rom image file(*.bin)"},
      {"rom image file(*.bin)|*.bin|", "rom image file(*.bin)"},
      {"images|*.bin;*.rom|all files|*.*||", "images (*.bin *.rom);;all files (*.*)"},
      {"images (*.bin *.rom)|*.bin;*.rom||", "images (*.bin *.rom)"},
      {"image(*.bin)|*.rom||", "image(*.bin) (*.rom)"},
      {"", ""},
      {"no pattern", ""},
  };
  // Streaming the input makes a failure name the case that failed.
  for (const Case& c : cases) EXPECT_EQ(QtFilterFromFilterString(c.in), c.out) << c.in;
}

TEST(ScriptedPrompts, AnswersFileDialogsInOrderAndRecordsEachRequest) {
  // Constructing ScriptedPrompts makes it the current prompts, as the next test checks, so the
  // FileDialog objects below are answered from its queue and not by Qt.
  uitest::ScriptedPrompts prompts;
  // Answers are used one per DoModal, in the order queued: the first dialog gets this path, the
  // second gets the cancel, and the third finds the queue empty.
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
  // Every request is recorded, including the cancelled one and the unanswered one, so three
  // dialogs give three records.
  ASSERT_EQ(prompts.FileRequests().size(), 3u);
  const uitest::FileRecord& r = prompts.FileRequests()[0];
  EXPECT_EQ(r.request.kind, FileDialogKind::Save);
  EXPECT_EQ(r.request.title, "save as rom(*.bin) file");
  EXPECT_EQ(r.request.initialName, "rom.bin");
  EXPECT_TRUE(r.request.confirmOverwrite);
  // fileMustExist was never set on this request, so this checks that its default is false.
  EXPECT_FALSE(r.request.fileMustExist);
  // The record also keeps the filter already converted to Qt form, as in the FileFilter cases
  // above.
  EXPECT_EQ(r.qtFilter, "rom image file(*.bin)");
}

TEST(ScriptedPrompts, RecordsMessagesRunsTheCallbackAndUninstallsItself) {
  // The prompts in force before the scripted ones exist, compared by address once they are gone.
  Prompts* before = &CurrentPrompts();
  {
    uitest::ScriptedPrompts prompts;
    EXPECT_EQ(&CurrentPrompts(), &prompts);
    std::vector<std::string> seen;
    // The callback runs once per message, in order, and here it only collects each text.
    prompts.OnMessage([&](const uitest::MessageRecord& m) { seen.push_back(m.text); });
    // Without a caption, the scripted prompts answer IDOK, and the record has no owner and the
    // default caption checked below.
    EXPECT_EQ(MessageBox("save config info error！"), IDOK);
    MessageBox("save data error！", "error");
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_EQ(prompts.Messages()[0].owner, nullptr);
    EXPECT_EQ(prompts.Messages()[0].caption, "Morvane 1.0");
    EXPECT_EQ(prompts.Messages()[1].caption, "error");
    EXPECT_THAT(seen, ElementsAre("save config info error！", "save data error！"));
  }
  // Destroying the scripted prompts at the end of the block must reinstate the earlier prompts.
  EXPECT_EQ(&CurrentPrompts(), before);
}

// The Qt prompts, looked at while they are up, then closed as a user would.
TEST(QtPrompts, MessageBoxHasNoIconAndOnlyAnOkButton) {
  // The owner must be running modally so that the box has a shown window to parent to.
  Dialog owner(DIALOG_CONNECT);
  bool looked = false;
  uitest::RunModal(owner, [&] {
    // A zero-delay timer fires only after the message box's own loop has started. The lambda can
    // therefore inspect the box while it is up, then click OK so that MessageBox below returns.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Morvane 1.0"));
      // The CR LF in the text passed below reaches Qt as a single LF.
      EXPECT_EQ(box->text(), QString::fromUtf8("no answer！\nsecond line"));
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      // The box is parented to the owner dialog's Qt window, not left without a parent.
      EXPECT_EQ(box->parentWidget(), DialogAccess::Window(owner));
      looked = true;
      box->button(QMessageBox::Ok)->click();
    });
    owner.MessageBox("no answer！\r\nsecond line");
    // Ending the owner ends RunModal, and the flag checked afterwards proves the timer's lambda
    // ran.
    owner.EndDialog(IDCANCEL);
  });
  EXPECT_TRUE(looked);
}

TEST(QtPrompts, MessageBoxShowsTheArrowWhileTheCallerHoldsTheWaitCursor) {
  Dialog owner(DIALOG_CONNECT);
  Qt::CursorShape shown = Qt::BlankCursor;
  uitest::RunModal(owner, [&] {
    // Pushes a wait override cursor that lasts for the rest of the lambda.
    WaitCursor wait;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Sampled while the box is up: the box must put the arrow over the caller's wait cursor for
      // as long as it is shown.
      shown = QGuiApplication::overrideCursor()->shape();
      box->button(QMessageBox::Ok)->click();
    });
    owner.MessageBox("no answer！");
    // Once the box has closed, the caller's wait cursor must be back on top.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    owner.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(shown, Qt::ArrowCursor);
  // The WaitCursor died with the lambda and removed its override, leaving none.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QtPrompts, FileDialogIsQtsOwnWithFilterNameAndMode) {
  struct Case {
    FileDialogKind kind;
    bool mustExist;
    bool confirm;
  } const cases[] = {{FileDialogKind::Open, true, true}, {FileDialogKind::Save, false, true}};
  // Both kinds ask for overwrite confirmation; only Open requires the file to exist.
  for (const Case& c : cases) {
    FileRequest request;
    request.kind = c.kind;
    request.title = "open rom(*.bin) file";
    request.filter = "rom image file(*.bin)|*.bin||";
    request.initialName = "rom.bin";
    request.fileMustExist = c.mustExist;
    request.confirmOverwrite = c.confirm;
    bool looked = false;
    // Armed before DoModal, so it fires inside the file dialog's own event loop.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Qt's widget-based dialog, not the platform's, which is why its child combo can be looked
      // up by object name.
      EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("open rom(*.bin) file"));
      EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("rom image file(*.bin)")});
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      EXPECT_EQ(types->currentText(), QStringLiteral("rom image file(*.bin)"));
      EXPECT_EQ(dialog->acceptMode(),
                c.kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      // Open with mustExist maps to ExistingFile, and Save without it maps to AnyFile.
      EXPECT_EQ(dialog->fileMode(), c.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      // The initial name arrives preselected. Only its ending is compared because the directory in
      // front of it varies.
      EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/rom.bin")));
      looked = true;
      // Rejecting the dialog makes DoModal return IDCANCEL.
      dialog->reject();
    });
    FileDialog fileDialog(request);
    EXPECT_EQ(fileDialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(looked);
  }
}

}  // namespace morvane
