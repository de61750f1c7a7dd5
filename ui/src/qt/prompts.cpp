// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/prompts.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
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

// The window a prompt goes over: its owner's, or while that is not shown (a
// dialog that ends from its initialisation, before it appears) the nearest
// shown window it belongs to; with no owner, the active window. A hidden
// parent would leave the prompt at the screen's top-left corner.
QWidget* ShownOwner(Dialog* owner) {
  QWidget* window = owner != nullptr ? DialogAccess::Window(*owner) : nullptr;
  for (QWidget* widget = window; widget != nullptr; widget = widget->parentWidget()) {
    if (widget->isVisible()) return widget->window();
  }
  return QApplication::activeWindow();
}

class QtPrompts : public Prompts {
 public:
  void ShowMessage(Dialog* owner, const std::string& text, const std::string& caption) override {
    QWidget* parent = ShownOwner(owner);
    QMessageBox box(QMessageBox::NoIcon, ToQt(caption), CrLfToLf(ToQt(text)), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    // A box of fixed size: a close button and nothing to minimise or maximise.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    KeepCaptionWhole(box);
    PromptScope scope;
    box.exec();
  }

  bool AskYesNo(Dialog* owner, const std::string& text, const std::string& caption) override {
    QWidget* parent = ShownOwner(owner);
    QMessageBox box(QMessageBox::NoIcon, ToQt(caption), CrLfToLf(ToQt(text)), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    KeepCaptionWhole(box);
    PromptScope scope;
    return box.exec() == QMessageBox::Yes;
  }

  std::optional<std::string> ChooseFile(const FileRequest& request) override {
    QFileDialog dialog(ShownOwner(request.owner), ToQt(request.title));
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

int MessageBoxMinimumWidth(const QString& caption, const QFont& font) {
  // Window managers draw the title in the desktop's font, in bold and rarely
  // larger than the text of the windows, so that is what the caption is
  // measured in. Beside it sit up to four buttons (window menu, minimise,
  // maximise, close), each about as wide as the title bar is high: the font's
  // height and some padding; the frame's borders and the label's margins take
  // about a line's height on the two sides together.
  QFont title = font;
  title.setBold(true);
  const QFontMetrics metrics(title);
  const int button = metrics.height() + 8;
  return metrics.horizontalAdvance(caption) + 4 * button + 2 * metrics.height();
}

void KeepCaptionWhole(QMessageBox& box) {
  // QMessageBox sizes itself from its layout each time it is shown, so the
  // width goes into the layout, as a row of its own below the contents.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const int width = MessageBoxMinimumWidth(box.windowTitle(), box.font());
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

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
