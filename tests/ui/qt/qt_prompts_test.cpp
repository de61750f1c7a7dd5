// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Qt backend shows: filters as Qt name filters, and Qt's own
// message box and file dialog looked at while they are up.

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/dialog.h"
#include "ui/prompts.h"
#include "ui/qt_bridge.h"
#include "ui/wait_cursor.h"
#include "resources/dialog_templates.h"
#include "uitest/dialog_driver.h"

namespace morvane {

// Label|patterns pairs become Qt name filters. Patterns are space-joined in parentheses after the
// label and pairs are joined by ";;". A label already listing its patterns is kept, and input
// without a pattern gives an empty string.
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
  for (const Case& c : cases) EXPECT_EQ(QtFilterFromFilterString(c.in), c.out) << c.in;
}

TEST(QtPrompts, MessageBoxShowsTheArrowWhileTheCallerHoldsTheWaitCursor) {
  Dialog owner(DIALOG_CONNECT);
  Qt::CursorShape shown = Qt::BlankCursor;
  uitest::RunModal(owner, [&] {
    // Holds the wait override for the whole lambda.
    WaitCursor wait;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // Sampled while the box is up: the box must show the arrow over the caller's wait cursor.
      shown = QGuiApplication::overrideCursor()->shape();
      box->button(QMessageBox::Ok)->click();
    });
    owner.MessageBox("no answer！");
    // Closing the box restores the caller's wait cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    owner.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(shown, Qt::ArrowCursor);
  // The WaitCursor was destroyed with the lambda, leaving no override.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(QtPrompts, MessageBoxIsWideEnoughForItsCaptionBesideTheTitleBarButtonsAndOffersNoMaximise) {
  Dialog owner(DIALOG_CONNECT);
  // The same owner runs modally once per text, so it must be able to run again after EndDialog.
  for (const char* text : {"connect ok!", "open port2 error!", "no answer！"}) {
    int width = 0;
    int needed = 0;
    Qt::WindowFlags flags;
    uitest::RunModal(owner, [&] {
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The caption in a bold title font, and four buttons a line high beside it.
        QFont title = box->font();
        title.setBold(true);
        const QFontMetrics metrics(title);
        // Required width: the bold caption's advance plus one line height per title-bar button.
        // For example, a 100-pixel caption with 16-pixel lines needs 164 pixels.
        needed = metrics.horizontalAdvance(box->windowTitle()) + 4 * metrics.height();
        width = box->width();
        // Width and flags are copied out because clicking OK closes the box.
        flags = box->windowFlags();
        box->button(QMessageBox::Ok)->click();
      });
      owner.MessageBox(text);
      owner.EndDialog(IDCANCEL);
    });
    EXPECT_GE(width, needed) << text;
    // Only a close button may be offered; maximise and minimise must both be absent.
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint)) << text;
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint)) << text;
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << text;
  }
}

// A dialog that ends from its initialisation, before its window is shown, as
// the upgrade dialog does after "file size error！".
class EndsWhileStarting : public Dialog {
 public:
  explicit EndsWhileStarting(Dialog* owner) : Dialog(DIALOG_CONNECT, owner) {}
  // Runs within DoModal before the window is shown. Base initialisation comes first, then the box
  // is raised while this window is still hidden, then the dialog ends itself.
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    MessageBox("file size error！");
    EndDialog(IDCANCEL);
    return false;
  }
};

// The box goes over the window that owns it; while that is not shown yet, over
// the shown window it belongs to, never at the screen's top-left corner.
TEST(QtPrompts, AMessageBoxOfADialogNotYetShownGoesOverTheWindowItBelongsTo) {
  Dialog panel(DIALOG_CONNECT);
  QWidget* parent = nullptr;
  QRect box;
  QRect owner;
  uitest::RunModal(panel, [&] {
    // While its own run is in progress, the panel's window is the active modal widget.
    QWidget* panelWindow = QApplication::activeModalWidget();
    ASSERT_NE(panelWindow, nullptr);
    // Moved away from the screen's top-left corner, so that a box placed at the corner would fall
    // outside the panel.
    panelWindow->move(400, 300);
    owner = panelWindow->frameGeometry();
    // Fires once the box raised during the inner dialog's initialisation has become the modal
    // widget.
    QTimer::singleShot(0, [&] {
      auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      // Parent and geometry are captured before the click closes the box.
      parent = shown->parentWidget();
      box = shown->frameGeometry();
      shown->button(QMessageBox::Ok)->click();
    });
    // Owned by the panel and never shown, so its message box must fall back to the panel's window.
    EndsWhileStarting upgrade(&panel);
    upgrade.DoModal();
    EXPECT_EQ(parent, panelWindow);
    panel.EndDialog(IDCANCEL);
  });
  // The box's centre must lie within the panel's frame.
  EXPECT_TRUE(owner.contains(box.center())) << "box at " << box.x() << "," << box.y() << " " << box.width() << "x"
                                            << box.height() << "; panel at " << owner.x() << "," << owner.y();
}

TEST(QtPrompts, FileDialogIsQtsOwnWithFilterNameAndMode) {
  struct Case {
    FileDialogKind kind;
    bool mustExist;
    bool confirm;
  } const cases[] = {{FileDialogKind::Open, true, true}, {FileDialogKind::Save, false, true}};
  for (const Case& c : cases) {
    FileRequest request;
    request.kind = c.kind;
    request.title = "open rom(*.bin) file";
    request.filter = "rom image file(*.bin)|*.bin||";
    request.initialName = "rom.bin";
    request.fileMustExist = c.mustExist;
    request.confirmOverwrite = c.confirm;
    bool looked = false;
    // Armed before DoModal, so it runs inside the file dialog's event loop.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // Qt's widget-based dialog, not the platform's, so its children can be found.
      EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("open rom(*.bin) file"));
      EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("rom image file(*.bin)")});
      // fileTypeCombo is the object name Qt gives the type combo in its own dialog.
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      EXPECT_EQ(types->currentText(), QStringLiteral("rom image file(*.bin)"));
      EXPECT_EQ(dialog->acceptMode(),
                c.kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      // Open with mustExist maps to ExistingFile, and Save maps to AnyFile.
      EXPECT_EQ(dialog->fileMode(), c.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
      EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      // The initial name is preselected. Only the ending is checked because the directory varies.
      EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/rom.bin")));
      looked = true;
      // Rejecting the dialog makes DoModal report IDCANCEL.
      dialog->reject();
    });
    FileDialog fileDialog(request);
    EXPECT_EQ(fileDialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(looked);
  }
}

}  // namespace morvane
