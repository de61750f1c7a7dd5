// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives dialogs of the layer in tests without toolkit code in the test: runs
// a modal run while acting inside it, clicks controls, presses keys and reads
// controls by id, on either backend. All helpers act on the dialog's current
// window and return false / "" / -1 when it has none or the control does not
// exist. Clicks and key presses have been handled when the call returns.

#include <functional>
#include <memory>
#include <string>

#include "ui/dialog.h"
#include "ui/virtual_keys.h"

namespace morvane {

namespace uitest {

// Runs dialog.DoModal(). Once its modal loop is running, calls during() inside
// it (not at all when the dialog ends before it is shown). If the dialog is
// still running timeoutMs after its loop started, the test fails and any box
// or dialog above it, then the dialog itself, is ended. Returns DoModal's result.
int RunModal(Dialog& dialog, const std::function<void()>& during = {}, int timeoutMs = 10000);

// Queues an action for the next dialog with template templateId whose modal
// loop starts, e.g. the one a button opens from inside RunModal. Actions run
// in the order queued; the same timeout rule as RunModal applies.
void WhenModal(int templateId, std::function<void(Dialog&)> action, int timeoutMs = 10000);
// Forgets queued actions that never ran; returns how many there were.
int ClearPendingModalActions();

// Clicks a visible, enabled button or radio button (its click handler runs).
bool Click(Dialog& dialog, int id);
// Presses (and releases) a key on the widget that has the focus in the
// dialog's window, or on the window itself when none has it.
bool PressKey(Dialog& dialog, unsigned virtualKey, bool autoRepeat = false);
// Gives control id the focus, then presses the key on it.
bool PressKeyOn(Dialog& dialog, int id, unsigned virtualKey, bool autoRepeat = false);
// The window's close box.
bool ClickCloseBox(Dialog& dialog);

std::string Text(const Dialog& dialog, int id);
std::string ToolTip(const Dialog& dialog, int id);  // as set, line breaks as "\n"
bool IsChecked(const Dialog& dialog, int id);
bool IsShown(const Dialog& dialog, int id);  // not hidden (even while the window is not up)
bool IsEnabled(const Dialog& dialog, int id);
int ProgressPos(const Dialog& dialog, int id);
int FocusedId(const Dialog& dialog);  // -1 when no control has the focus
bool IsWindowShown(const Dialog& dialog);
bool IsActive(const Dialog& dialog);  // the active window: the one keys go to
// Geometry of a control in pixels, relative to the window's client area.
struct Rect {
  int x, y, width, height;
};
Rect ControlRect(const Dialog& dialog, int id);
Rect ClientSize(const Dialog& dialog);  // x = y = 0
// The dialog whose window owns this one's; nullptr when it stands alone.
bool IsOwnedByWindowOf(const Dialog& dialog, const Dialog& owner);
bool StandsAlone(const Dialog& dialog);  // no owner window: its own task-bar entry
bool IsBlockedByModal(const Dialog& dialog);  // visible but takes no input while another runs
// The template's default push button: the one Enter presses when the focus
// is on no push button.
bool IsDefaultButton(const Dialog& dialog, int id);
bool HasWindowIcon(const Dialog& dialog);
// The window's outer frame, and the work area of the screen it is on, in
// screen pixels.
Rect WindowFrame(const Dialog& dialog);
Rect ScreenWorkArea(const Dialog& dialog);

// Processes events for ms of real time (for the few end-to-end waits).
void ProcessEventsFor(int ms);
// Processes events until done() holds, at most boundMs; returns done().
bool ProcessEventsUntil(const std::function<bool()>& done, int boundMs = 10000);
// Runs a nested event loop for ms, as a modal window that stays up that long does.
void RunNestedLoopFor(int ms);

// The message box the program shows over owner, as a user sees it.
struct MessageBoxView {
  bool shown = false;  // false: no box is up over owner
  std::string caption;
  std::string text;  // line breaks as "\n"
  int buttons = 0;
  bool okButton = false;
  bool icon = false;
};
MessageBoxView MessageBoxOver(const Dialog& owner);
// Presses OK of the box over owner; the box closes once its loop runs again.
bool CloseMessageBoxOver(const Dialog& owner);

// The program's own prompts (message boxes, file dialogs) as a user meets them,
// dialogs run through RunModal excepted.
struct PromptView {
  bool shown = false;
  bool fileDialog = false;
  std::string caption;
  std::string text;      // a message box's text, line breaks as "\n"
  std::string fileName;  // what a file dialog's name field holds
};
// Runs action from inside the loop of the next prompt that comes up; queued
// actions run in order, one per prompt.
void WhenPromptUp(std::function<void()> action);
int ClearPendingPromptActions();  // returns how many never ran
PromptView ShownPrompt();  // the prompt on top
// Answers the prompt on top: OK or Yes, a file dialog with path typed into its
// name field. Takes effect once the prompt's loop runs again.
bool AcceptPrompt(const std::string& path = "");
bool CancelPrompt();  // Cancel, or No of a yes/no question

// Counts the top-level windows shown while it lives.
class ShowCounter {
 public:
  ShowCounter();
  ~ShowCounter();
  ShowCounter(const ShowCounter&) = delete;
  ShowCounter& operator=(const ShowCounter&) = delete;
  int Shown() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace uitest

}  // namespace morvane
