// SPDX-License-Identifier: GPL-3.0-or-later
#include "uitest/dialog_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "ui/qt_bridge.h"

namespace morvane {

namespace uitest {
namespace {

// An action waiting for a dialog's modal loop. RunModal's entries name their dialog in target;
// WhenModal's leave target null and match on templateId.
struct PendingAction {
  Dialog* target;  // nullptr: any dialog of templateId
  int templateId;
  std::function<void(Dialog&)> action;
  int timeoutMs;
};

// RunModal pushes to the front, so its own dialog is matched before any WhenModal entry; WhenModal
// appends, so queued actions keep their order.
std::deque<PendingAction> g_pending;

// Ends the dialog and everything modal above it, until it has left its loop.
void StartWatchdog(Dialog& dialog, int timeoutMs) {
  // Parented to the dialog's window, so the timer is deleted along with it; its first shot comes
  // after timeoutMs.
  auto* timer = new QTimer(DialogAccess::Window(dialog));  // dies with the window
  // While the dialog is still modal, each tick shortens the interval to 50 ms and cancels the
  // topmost dialog above it, one per tick. Once nothing is above, the test fails and the dialog
  // ends with -1.
  QObject::connect(timer, &QTimer::timeout, timer, [&dialog, timer] {
    if (!dialog.IsRunningModal()) return;
    timer->setInterval(50);
    QWidget* top = QApplication::activeModalWidget();
    // Only a QDialog above is cancelled; any other modal widget falls through to ending this
    // dialog itself.
    if (top != nullptr && top != DialogAccess::Window(dialog)) {
      if (auto* box = qobject_cast<QDialog*>(top)) {
        box->done(IDCANCEL);
        return;
      }
    }
    ADD_FAILURE() << "dialog " << dialog.TemplateId() << " still running after its time limit";
    dialog.EndDialog(-1);
  });
  timer->start(timeoutMs);
}

// Runs only when running is true. It takes the first entry that targets this dialog, or that has
// no target and matches its template id, starts a watchdog for it, then runs it.
void Observe(Dialog& dialog, bool running) {
  if (!running) return;
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
    if (it->target == &dialog || (it->target == nullptr && it->templateId == dialog.TemplateId())) {
      // Moved out and erased before the call. The action may open another modal dialog, which
      // re-enters Observe and changes g_pending while the iterator is still held.
      PendingAction pending = std::move(*it);
      g_pending.erase(it);
      StartWatchdog(dialog, pending.timeoutMs);
      if (pending.action) pending.action(dialog);
      return;
    }
  }
}

// Installs Observe; repeated calls install the same function again.
void EnsureObserver() { SetModalObserver(&Observe); }

QWidget* ControlOf(const Dialog& dialog, int id) { return DialogAccess::Control(dialog, id); }

// Maps the virtual key to a Qt key and modifiers, builds the text a real press would carry, and
// sends press then release synchronously, so handlers have run by return. Returns false for a null
// target or an unmapped key.
bool SendKey(QWidget* target, unsigned virtualKey, bool autoRepeat) {
  int key = 0;
  unsigned modifiers = 0;
  if (target == nullptr || !QtKeyFromVirtualKey(virtualKey, key, modifiers)) return false;
  const auto mods = Qt::KeyboardModifiers::fromInt(static_cast<int>(modifiers));
  QString text;
  if (virtualKey == VK_SPACE) text = QStringLiteral(" ");
  if (virtualKey == VK_RETURN) text = QStringLiteral("\r");
  if (virtualKey == VK_ESCAPE) text = QString(QChar(0x1B));
  // For digit and letter keys, the virtual key value itself is used as the character code.
  if ((virtualKey >= VK_DIGIT_0 && virtualKey <= VK_DIGIT_0 + 9) || (virtualKey >= VK_LETTER_A && virtualKey <= VK_LETTER_A + 25)) {
    text = QString(QChar(static_cast<char16_t>(virtualKey)));
  }
  if (virtualKey >= VK_NUMPAD_0 && virtualKey <= VK_NUMPAD_0 + 9) {
    // Numpad keys carry their digit: VK_NUMPAD_0 + 7 gives "7".
    text = QString(QChar(static_cast<char16_t>('0' + (virtualKey - VK_NUMPAD_0))));
  }
  // The press may destroy the target, for example a key that ends the dialog; the guard then skips
  // the release.
  QPointer<QWidget> guard(target);
  QKeyEvent press(QEvent::KeyPress, key, mods, text, autoRepeat);
  QApplication::sendEvent(target, &press);
  if (guard) {
    QKeyEvent release(QEvent::KeyRelease, key, mods, text, autoRepeat);
    QApplication::sendEvent(guard.data(), &release);
  }
  return true;
}

}  // namespace

int RunModal(Dialog& dialog, const std::function<void()>& during, int timeoutMs) {
  EnsureObserver();
  // The action only wraps during(), so a dialog that ends before its loop starts never calls it.
  g_pending.push_front(PendingAction{&dialog, dialog.TemplateId(), [during](Dialog&) {
                                       if (during) during();
                                     },
                                     timeoutMs});
  const int result = dialog.DoModal();
  // Drop the action when the dialog ended before its loop started.
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
    if (it->target == &dialog) {
      g_pending.erase(it);
      break;
    }
  }
  return result;
}

void WhenModal(int templateId, std::function<void(Dialog&)> action, int timeoutMs) {
  EnsureObserver();
  g_pending.push_back(PendingAction{nullptr, templateId, std::move(action), timeoutMs});
}

// Counts and removes only untargeted entries; RunModal removes its own entry once DoModal returns.
int ClearPendingModalActions() {
  int count = 0;
  for (auto it = g_pending.begin(); it != g_pending.end();) {
    if (it->target == nullptr) {
      it = g_pending.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

bool Click(Dialog& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(ControlOf(dialog, id));
  // isVisible() is false until the window is shown, so buttons of a window not yet up cannot be
  // clicked. click() emits clicked synchronously.
  if (button == nullptr || !button->isVisible() || !button->isEnabled()) return false;
  button->click();
  return true;
}

bool PressKey(Dialog& dialog, unsigned virtualKey, bool autoRepeat) {
  QWidget* window = DialogAccess::Window(dialog);
  if (window == nullptr) return false;
  QWidget* focus = window->focusWidget();
  // The key goes to the window's focus widget, or to the window itself when no widget has the
  // focus.
  return SendKey(focus != nullptr ? focus : window, virtualKey, autoRepeat);
}

bool PressKeyOn(Dialog& dialog, int id, unsigned virtualKey, bool autoRepeat) {
  QWidget* control = ControlOf(dialog, id);
  if (control == nullptr) return false;
  // The focus is set first, so handlers that ask which control has it see this one.
  control->setFocus(Qt::OtherFocusReason);
  return SendKey(control, virtualKey, autoRepeat);
}

bool ClickCloseBox(Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  if (window == nullptr) return false;
  // close() sends a close event, as the title-bar close box does, so the dialog's own close
  // handling runs.
  window->close();
  return true;
}

std::string Text(const Dialog& dialog, int id) { return WidgetText(ControlOf(dialog, id)); }

std::string ToolTip(const Dialog& dialog, int id) {
  QWidget* control = ControlOf(dialog, id);
  if (control == nullptr) return "";
  // The tooltip may be rich text; QTextDocument strips the markup. Line breaks inside a paragraph
  // come back as QChar::LineSeparator and are turned into "\n".
  QTextDocument document;
  document.setHtml(control->toolTip());
  return document.toPlainText().replace(QChar::LineSeparator, u'\n').toUtf8().toStdString();
}

bool IsChecked(const Dialog& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(ControlOf(dialog, id));
  return button != nullptr && button->isChecked();
}

bool IsShown(const Dialog& dialog, int id) {
  QWidget* control = ControlOf(dialog, id);
  // isHidden rather than isVisible: a control not hidden itself counts as shown even while its
  // window is not up.
  return control != nullptr && !control->isHidden();
}

bool IsEnabled(const Dialog& dialog, int id) {
  QWidget* control = ControlOf(dialog, id);
  return control != nullptr && control->isEnabled();
}

int ProgressPos(const Dialog& dialog, int id) {
  auto* bar = qobject_cast<QProgressBar*>(ControlOf(dialog, id));
  return bar != nullptr ? bar->value() : -1;
}

int FocusedId(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  if (window == nullptr || window->focusWidget() == nullptr) return -1;
  return DialogAccess::ControlId(dialog, window->focusWidget());
}

bool IsWindowShown(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  return window != nullptr && window->isVisible();
}

bool IsActive(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  return window != nullptr && QApplication::activeWindow() == window;
}

Rect ControlRect(const Dialog& dialog, int id) {
  QWidget* control = ControlOf(dialog, id);
  if (control == nullptr) return Rect{-1, -1, -1, -1};
  const QRect r = control->geometry();
  return Rect{r.x(), r.y(), r.width(), r.height()};
}

Rect ClientSize(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  if (window == nullptr) return Rect{-1, -1, -1, -1};
  return Rect{0, 0, window->width(), window->height()};
}

bool IsOwnedByWindowOf(const Dialog& dialog, const Dialog& owner) {
  QWidget* window = DialogAccess::Window(dialog);
  // Owned means the window's parent widget is the owner's window; the null check keeps two
  // windowless dialogs from matching.
  return window != nullptr && window->parentWidget() != nullptr &&
         window->parentWidget() == DialogAccess::Window(owner);
}

bool StandsAlone(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  // A window with no parent and plain Qt::Window type; a parentless Qt::Dialog does not count.
  return window != nullptr && window->parentWidget() == nullptr && window->windowType() == Qt::Window;
}

bool IsBlockedByModal(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  QWidget* top = QApplication::activeModalWidget();
  // Any other active modal widget counts as blocking, wherever it was opened.
  return window != nullptr && window->isVisible() && top != nullptr && top != window;
}

bool IsDefaultButton(const Dialog& dialog, int id) {
  auto* button = qobject_cast<QPushButton*>(ControlOf(dialog, id));
  return button != nullptr && button->isDefault();
}

bool HasWindowIcon(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  return window != nullptr && !window->windowIcon().isNull();
}

Rect WindowFrame(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  if (window == nullptr) return Rect{-1, -1, -1, -1};
  const QRect r = window->frameGeometry();
  return Rect{r.x(), r.y(), r.width(), r.height()};
}

Rect ScreenWorkArea(const Dialog& dialog) {
  QWidget* window = DialogAccess::Window(dialog);
  // Without a window, the primary screen's work area is given.
  QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return Rect{-1, -1, -1, -1};
  const QRect r = screen->availableGeometry();
  return Rect{r.x(), r.y(), r.width(), r.height()};
}

bool ProcessEventsUntil(const std::function<bool()>& done, int boundMs) {
  QElapsedTimer clock;
  clock.start();
  // The 10 ms timer keeps WaitForMoreEvents from sleeping past the bound when no other event
  // arrives.
  QTimer wake;  // the wait below returns at least this often
  wake.start(10);
  // done() is checked before each wait, so the call returns true at once if it already holds, even
  // with boundMs 0.
  while (!done()) {
    if (clock.elapsed() >= boundMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void ProcessEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    // Each round processes events for at most 10 ms, so the elapsed time is checked often.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

void RunNestedLoopFor(int ms) {
  QEventLoop loop;
  // The loop is the timer's context, so a pending quit cannot outlive it.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

namespace {

// Only a QMessageBox that is the active modal widget and whose parent is the owner's window is
// found; a box lower in the modal stack is not.
QMessageBox* BoxOver(const Dialog& owner) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  QWidget* window = DialogAccess::Window(owner);
  return box != nullptr && window != nullptr && box->parentWidget() == window ? box : nullptr;
}

}  // namespace

MessageBoxView MessageBoxOver(const Dialog& owner) {
  MessageBoxView view;
  QMessageBox* box = BoxOver(owner);
  if (box == nullptr) return view;
  view.shown = true;
  view.caption = box->windowTitle().toStdString();
  view.text = box->text().toStdString();
  view.buttons = static_cast<int>(box->buttons().size());
  view.okButton = box->button(QMessageBox::Ok) != nullptr;
  view.icon = box->icon() != QMessageBox::NoIcon;
  return view;
}

bool CloseMessageBoxOver(const Dialog& owner) {
  QMessageBox* box = BoxOver(owner);
  // A box without an OK button, such as a yes/no question, gives false.
  if (box == nullptr || box->button(QMessageBox::Ok) == nullptr) return false;
  box->button(QMessageBox::Ok)->click();
  return true;
}

namespace {

// Prompt actions in the order queued, and the prompt last given one, so a prompt still up on the
// next poll is not handed a second action. The QPointer goes null once that prompt is deleted.
std::deque<std::function<void()>> g_promptActions;
QPointer<QWidget> g_lastPrompt;

QDialog* TopPrompt() {
  QWidget* top = QApplication::activeModalWidget();
  // Only message boxes and file dialogs count as prompts. Both derive from QDialog, so the cast
  // below holds once either check passes.
  if (qobject_cast<QMessageBox*>(top) == nullptr && qobject_cast<QFileDialog*>(top) == nullptr) return nullptr;
  return static_cast<QDialog*>(top);
}

// The file name field, typed into as a user does.
QLineEdit* NameField(const QFileDialog& files) { return files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// A fresh single shot each time, so nested loops (a prompt's own question) see one too.
void WatchPrompts() {
  // Polling stops once no action is queued; WhenPromptUp starts it again.
  if (g_promptActions.empty()) return;
  // Each poll schedules the next 10 ms later. A single-shot timer also fires inside nested loops,
  // including the prompt's own exec.
  QTimer::singleShot(10, qApp, [] {
    QDialog* prompt = TopPrompt();
    if (prompt != nullptr && prompt != g_lastPrompt && !g_promptActions.empty()) {
      g_lastPrompt = prompt;
      std::function<void()> action = std::move(g_promptActions.front());
      g_promptActions.pop_front();
      // The next poll is scheduled before the action runs, because the action may open another
      // prompt and block in that prompt's loop.
      WatchPrompts();
      action();
      return;
    }
    WatchPrompts();
  });
}

}  // namespace

void WhenPromptUp(std::function<void()> action) {
  g_promptActions.push_back(std::move(action));
  // Only the first queued action starts polling; while the queue is not empty, the chain of polls
  // is already running.
  if (g_promptActions.size() == 1) WatchPrompts();
}

int ClearPendingPromptActions() {
  const int count = static_cast<int>(g_promptActions.size());
  // Any poll already scheduled finds the queue empty and stops.
  g_promptActions.clear();
  return count;
}

PromptView ShownPrompt() {
  PromptView view;
  QDialog* prompt = TopPrompt();
  if (prompt == nullptr) return view;
  view.shown = true;
  view.caption = prompt->windowTitle().toStdString();
  if (auto* box = qobject_cast<QMessageBox*>(prompt)) view.text = box->text().toStdString();
  if (auto* files = qobject_cast<QFileDialog*>(prompt)) {
    view.fileDialog = true;
    // Looks up the child named "fileNameEdit"; when there is none, fileName stays empty.
    if (QLineEdit* name = NameField(*files)) view.fileName = name->text().toStdString();
  }
  return view;
}

bool AcceptPrompt(const std::string& path) {
  QDialog* prompt = TopPrompt();
  if (auto* box = qobject_cast<QMessageBox*>(prompt)) {
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    // Yes is preferred over OK, so a question is answered yes.
    QAbstractButton* button = yes != nullptr ? yes : box->button(QMessageBox::Ok);
    if (button == nullptr) return false;
    button->click();
    return true;
  }
  auto* files = qobject_cast<QFileDialog*>(prompt);
  if (files == nullptr) return false;
  QLineEdit* name = NameField(*files);
  if (name != nullptr && !path.empty()) name->setText(QString::fromStdString(path));
  // accept() is virtual, so the call through QDialog still runs QFileDialog's own accept.
  static_cast<QDialog*>(files)->accept();  // the file dialog's own checks run
  return true;
}

bool CancelPrompt() {
  QDialog* prompt = TopPrompt();
  if (prompt == nullptr) return false;
  // reject() on whatever prompt is on top, regardless of which buttons it has.
  prompt->reject();
  return true;
}

// An application-wide event filter that counts Show events of top-level widgets. It never consumes
// an event.
struct ShowCounter::Impl : QObject {
  Impl() { qApp->installEventFilter(this); }
  ~Impl() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window shown, hidden and shown again counts twice.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      ++shown;
    }
    return false;
  }
  int shown = 0;
};

ShowCounter::ShowCounter() : impl(std::make_unique<Impl>()) {}
ShowCounter::~ShowCounter() = default;
int ShowCounter::Shown() const { return impl->shown; }

}  // namespace uitest

}  // namespace morvane
