// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prompts.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include "backend.h"
#include "file_filter.h"
#include "ui/dialog.h"
#include "ui/qt_bridge.h"
#include "window_internal.h"

namespace morvane {

namespace {

// A prompt shows the normal arrow even while its caller holds the wait cursor,
// and gives the activation back to the window that had it when it closes.
class PromptScope {
 public:
  PromptScope() : active(QApplication::activeWindow()) {
    if (QGuiApplication::overrideCursor() != nullptr) {
      QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
      arrow = true;
    }
  }
  ~PromptScope() {
    if (arrow) QGuiApplication::restoreOverrideCursor();
    if (active != nullptr && active->isVisible()) active->activateWindow();
  }
  PromptScope(const PromptScope&) = delete;
  PromptScope& operator=(const PromptScope&) = delete;

 private:
  QPointer<QWidget> active;
  bool arrow = false;
};

class QtPrompts : public Prompts {
 public:
  void ShowMessage(Dialog* owner, const std::string& text, const std::string& caption) override {
    QWidget* parent = owner != nullptr ? DialogAccess::Window(*owner) : nullptr;
    QMessageBox box(QMessageBox::NoIcon, ToQt(caption), CrLfToLf(ToQt(text)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    PromptScope scope;
    box.exec();
  }

  std::optional<std::string> ChooseFile(const FileRequest& request) override {
    QWidget* parent = request.owner != nullptr ? DialogAccess::Window(*request.owner) : nullptr;
    QFileDialog dialog(parent, ToQt(request.title));
    // Qt's own dialog: a platform one can hang a modal run under some desktop themes.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    const QString filter = ToQt(QtFilterFromFilterString(request.filter));
    if (!filter.isEmpty()) dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(ToQt(request.defaultExtension));
    if (!request.initialName.empty()) dialog.selectFile(ToQt(request.initialName));
    PromptScope scope;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return FromQt(files.first());
  }
};

}  // namespace

Prompts& backend::PlatformPrompts() {
  static QtPrompts prompts;
  return prompts;
}

std::string QtFilterFromFilterString(const std::string& filter) {
  std::string result;
  for (const FileFilterEntry& entry : SplitFilterString(filter)) {
    std::string patterns = entry.patterns;
    for (char& ch : patterns) {
      if (ch == ';') ch = ' ';
    }
    if (!result.empty()) result += ";;";
    // A description that ends with its patterns in parentheses is shown as it
    // stands: Qt takes the patterns from there and shows them once.
    const std::string shown = "(" + patterns + ")";
    const std::string& description = entry.description;
    const bool endsWithPatterns = description.size() >= shown.size() &&
                                  description.compare(description.size() - shown.size(), shown.size(), shown) == 0;
    result += endsWithPatterns ? description : description + " " + shown;
  }
  return result;
}

}  // namespace morvane
