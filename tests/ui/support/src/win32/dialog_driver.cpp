// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog driver over the real windows of the Win32 backend: a dialog's
// window is found among the process's windows, keys are posted and run
// through the platform's dialog manager, controls are read by their ids.

#include "uitest/dialog_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "resources/dialog_templates.h"
#include "ui/modal_observer.h"

// After the layer's headers: windows.h defines IDOK, VK_* and MessageBox as macros.
#include <windows.h>
#include <commctrl.h>

namespace morvane {

namespace uitest {
namespace {

constexpr UINT PUMP_MS = 10;
constexpr ULONGLONG CLOSE_ABOVE_RETRY_MS = 50;
constexpr int TEXT_CHARS = 4096;

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  std::string utf8(wide.size() * 3, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return utf8;
}

// The platform's "\r\n" line breaks as "\n".
std::wstring Lines(const std::wstring& text) {
  std::wstring lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) lines += text[i];
  }
  return lines;
}

std::wstring TextOf(HWND window) {
  std::vector<wchar_t> text(TEXT_CHARS, L'\0');
  if (window != nullptr) GetWindowTextW(window, text.data(), TEXT_CHARS);
  return text.data();
}

bool HasClass(HWND window, const wchar_t* name) {
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  return lstrcmpiW(className, name) == 0;
}

// The dialog's window: the layer hands out no handle, so the window is told
// by a caption no other window has, put up for a moment.
HWND WindowOf(const Dialog& dialog) {
  if (!dialog.HasWindow()) return nullptr;
  auto& writable = const_cast<Dialog&>(dialog);  // the caption is put back as it was
  const std::string caption = writable.Caption();
  char mark[64];
  std::snprintf(mark, sizeof mark, "uitest dialog %p", static_cast<const void*>(&dialog));
  writable.SetCaption(mark);
  HWND window = FindWindowW(nullptr, Wide(mark).c_str());
  writable.SetCaption(caption);
  return window;
}

HWND ControlOf(const Dialog& dialog, int id) {
  HWND window = WindowOf(dialog);
  return window != nullptr ? GetDlgItem(window, id) : nullptr;
}

// One message as the modal loop of its window's dialog handles it.
void Dispatch(MSG& msg) {
  HWND root = msg.hwnd != nullptr ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && HasClass(root, L"#32770") && IsDialogMessageW(root, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// A message-only window that notes markers posted behind other messages.
constexpr UINT MARKER = WM_APP + 17;
unsigned g_markersSeen = 0;

LRESULT CALLBACK MarkerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MARKER) {
    ++g_markersSeen;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MarkerWindow() {
  static HWND window = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MarkerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"uitest marker";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"uitest marker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return window;
}

// Handles what is queued now, and what that posts in turn, as the modal loop
// would; messages for the window of a dialog that has ended are dropped, as
// its loop stops dispatching at once.
void DrainQueue(const Dialog* dialog, HWND window) {
  for (int round = 0; round < 2; ++round) {
    const unsigned target = g_markersSeen + 1;
    PostMessageW(MarkerWindow(), MARKER, 0, 0);
    MSG msg;
    while (g_markersSeen < target) {
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // left for the loop it was meant for
        return;
      }
      const bool ended = dialog != nullptr && !dialog->IsRunningModal();
      if (ended && msg.hwnd != nullptr && GetAncestor(msg.hwnd, GA_ROOT) == window) continue;
      Dispatch(msg);
    }
  }
}

struct PendingAction {
  Dialog* target;  // nullptr: the next dialog of templateId whose loop starts
  int templateId;
  std::function<void(Dialog&)> action;
  int timeoutMs;
};

struct Watch {
  Dialog* dialog;
  ULONGLONG deadline;
};

std::deque<PendingAction> g_pending;
std::vector<Watch> g_watches;
UINT_PTR g_pump = 0;

// Ends the window above a dialog past its time limit, then the dialog itself.
void CheckWatches() {
  const ULONGLONG now = GetTickCount64();
  for (Watch& watch : g_watches) {
    if (now < watch.deadline || !watch.dialog->IsRunningModal()) continue;
    HWND window = WindowOf(*watch.dialog);
    HWND top = GetActiveWindow();
    if (top != nullptr && top != window && IsWindowVisible(top)) {
      PostMessageW(top, WM_COMMAND, IDCANCEL, 0);
      watch.deadline = now + CLOSE_ABOVE_RETRY_MS;
      continue;
    }
    ADD_FAILURE() << "dialog " << watch.dialog->TemplateId() << " still running after its time limit";
    watch.dialog->EndDialog(-1);
  }
}

std::deque<std::function<void()>> g_promptActions;
HWND g_lastPrompt = nullptr;

void StopPumpWhenIdle();

bool IsDriven(HWND window) {
  for (const PendingAction& p : g_pending) {
    if (p.target != nullptr && WindowOf(*p.target) == window) return true;
  }
  for (const Watch& w : g_watches) {
    if (WindowOf(*w.dialog) == window) return true;
  }
  return false;
}

// The prompt on top: a visible dialog-class window of this thread that takes
// input (a question over a file dialog disables the file dialog) and is none
// of the dialogs the driver runs.
HWND TopPrompt() {
  std::vector<HWND> candidates;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && HasClass(hwnd, L"#32770")) {
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&candidates));
  for (HWND candidate : candidates) {
    if (!IsDriven(candidate)) return candidate;
  }
  return nullptr;
}

void RunPromptAction() {
  if (g_promptActions.empty()) return;
  HWND prompt = TopPrompt();
  if (prompt == nullptr || prompt == g_lastPrompt) return;
  g_lastPrompt = prompt;
  std::function<void()> action = std::move(g_promptActions.front());
  g_promptActions.pop_front();
  action();
}

// A thread timer: its ticks are dispatched by whichever modal loop runs, so
// the actions run inside the dialogs' and the prompts' loops, nested ones included.
void CALLBACK Pump(HWND, UINT, UINT_PTR, DWORD) {
  CheckWatches();
  RunPromptAction();
  StopPumpWhenIdle();
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
    Dialog* dialog = it->target;
    if (dialog == nullptr || !dialog->IsRunningModal() || !dialog->IsVisible()) continue;
    PendingAction pending = std::move(*it);
    g_pending.erase(it);
    g_watches.push_back(Watch{dialog, GetTickCount64() + static_cast<ULONGLONG>(pending.timeoutMs)});
    if (pending.action) pending.action(*dialog);
    return;
  }
}

void PostKey(HWND target, unsigned virtualKey, bool autoRepeat) {
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
    // A keypad digit key reports its digit only with Num Lock on, as it is
    // whenever the system sends these codes.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_NUMLOCK] |= 0x01;
    SetKeyboardState(keys);
  }
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
  const LPARAM repeat = autoRepeat ? (LPARAM{1} << 30) : 0;
  PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | scan | repeat);
  PostMessageW(target, WM_KEYUP, virtualKey, 1 | scan | (LPARAM{1} << 30) | static_cast<LPARAM>(0x80000000u));
}

void StartPump() {
  if (g_pump == 0) g_pump = SetTimer(nullptr, 0, PUMP_MS, Pump);
}

// A dialog's loop has started: the first action queued for its template is
// now its own, run by the pump inside that loop (unless the test drives the
// dialog itself through RunModal).
void Observe(Dialog& dialog, bool running) {
  if (!running) {
    // Nothing may reach the dialog once its run is over: it may be gone next.
    std::erase_if(g_pending, [&dialog](const PendingAction& p) { return p.target == &dialog; });
    std::erase_if(g_watches, [&dialog](const Watch& w) { return w.dialog == &dialog; });
    return;
  }
  for (const PendingAction& p : g_pending) {
    if (p.target == &dialog) return;
  }
  for (PendingAction& p : g_pending) {
    if (p.target == nullptr && p.templateId == dialog.TemplateId()) {
      p.target = &dialog;
      StartPump();
      return;
    }
  }
}

void EnsureObserver() { SetModalObserver(&Observe); }

void StopPumpWhenIdle() {
  if (g_pending.empty() && g_watches.empty() && g_promptActions.empty() && g_pump != 0) {
    KillTimer(nullptr, g_pump);
    g_pump = 0;
  }
}

// The name field of a file dialog: an edit or combo box with the dialog's file-name id.
HWND FileNameField(HWND fileDialog) {
  for (int id : {0x47C /* cmb13 */, 0x480 /* edt1 */}) {
    if (HWND field = GetDlgItem(fileDialog, id)) return field;
  }
  return nullptr;
}

}  // namespace

int RunModal(Dialog& dialog, const std::function<void()>& during, int timeoutMs) {
  EnsureObserver();
  g_pending.push_front(PendingAction{&dialog, dialog.TemplateId(), [during](Dialog&) {
                                       if (during) during();
                                     },
                                     timeoutMs});
  StartPump();
  const int result = dialog.DoModal();
  // Drop the action when the dialog ended before its loop started.
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it) {
    if (it->target == &dialog) {
      g_pending.erase(it);
      break;
    }
  }
  std::erase_if(g_watches, [&dialog](const Watch& w) { return w.dialog == &dialog; });
  StopPumpWhenIdle();
  return result;
}

void WhenModal(int templateId, std::function<void(Dialog&)> action, int timeoutMs) {
  EnsureObserver();
  g_pending.push_back(PendingAction{nullptr, templateId, std::move(action), timeoutMs});
}

int ClearPendingModalActions() {
  const auto count = std::erase_if(g_pending, [](const PendingAction& p) { return p.target == nullptr; });
  StopPumpWhenIdle();
  return static_cast<int>(count);
}

bool Click(Dialog& dialog, int id) {
  HWND button = ControlOf(dialog, id);
  if (button == nullptr || !HasClass(button, L"Button") || !IsWindowVisible(button) || !IsWindowEnabled(button)) {
    return false;
  }
  SendMessageW(button, BM_CLICK, 0, 0);
  return true;
}

bool PressKey(Dialog& dialog, unsigned virtualKey, bool autoRepeat) {
  HWND window = WindowOf(dialog);
  if (window == nullptr) return false;
  HWND focus = GetFocus();
  PostKey(focus != nullptr && (focus == window || IsChild(window, focus)) ? focus : window, virtualKey, autoRepeat);
  DrainQueue(&dialog, window);
  return true;
}

bool PressKeyOn(Dialog& dialog, int id, unsigned virtualKey, bool autoRepeat) {
  HWND window = WindowOf(dialog);
  HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
  if (control == nullptr) return false;
  // Through the dialog manager, so the default push button follows the focus.
  SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  PostKey(control, virtualKey, autoRepeat);
  DrainQueue(&dialog, window);
  return true;
}

bool ClickCloseBox(Dialog& dialog) {
  HWND window = WindowOf(dialog);
  if (window == nullptr) return false;
  SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

std::string Text(const Dialog& dialog, int id) {
  return Utf8(TextOf(ControlOf(dialog, id)));  // line breaks as the control holds them
}

std::string ToolTip(const Dialog& dialog, int id) {
  HWND window = WindowOf(dialog);
  HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
  if (control == nullptr) return "";
  struct Search {
    HWND owner;
    HWND tips = nullptr;
  } search{window};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (GetWindow(hwnd, GW_OWNER) != s.owner || !HasClass(hwnd, TOOLTIPS_CLASSW)) return TRUE;
        s.tips = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (search.tips == nullptr) return "";
  std::vector<wchar_t> text(TEXT_CHARS, L'\0');
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  SendMessageW(search.tips, TTM_GETTEXTW, TEXT_CHARS, reinterpret_cast<LPARAM>(&tool));
  return Utf8(Lines(text.data()));
}

bool IsChecked(const Dialog& dialog, int id) {
  HWND button = ControlOf(dialog, id);
  return button != nullptr && HasClass(button, L"Button") && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool IsShown(const Dialog& dialog, int id) {
  HWND control = ControlOf(dialog, id);
  return control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool IsEnabled(const Dialog& dialog, int id) {
  HWND control = ControlOf(dialog, id);
  return control != nullptr && IsWindowEnabled(control);
}

int ProgressPos(const Dialog& dialog, int id) {
  HWND bar = ControlOf(dialog, id);
  if (bar == nullptr || !HasClass(bar, PROGRESS_CLASSW)) return -1;
  return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
}

int FocusedId(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  HWND focus = GetFocus();
  if (window == nullptr || focus == nullptr || !IsChild(window, focus)) return -1;
  while (GetParent(focus) != window) focus = GetParent(focus);
  return GetDlgCtrlID(focus);
}

bool IsWindowShown(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  return window != nullptr && IsWindowVisible(window);
}

bool IsActive(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  return window != nullptr && GetActiveWindow() == window;
}

Rect ControlRect(const Dialog& dialog, int id) {
  HWND window = WindowOf(dialog);
  HWND control = window != nullptr ? GetDlgItem(window, id) : nullptr;
  if (control == nullptr) return Rect{-1, -1, -1, -1};
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Rect ClientSize(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  if (window == nullptr) return Rect{-1, -1, -1, -1};
  RECT r{};
  GetClientRect(window, &r);
  return Rect{0, 0, r.right, r.bottom};
}

bool IsOwnedByWindowOf(const Dialog& dialog, const Dialog& owner) {
  HWND window = WindowOf(dialog);
  HWND ownerWindow = WindowOf(owner);
  return window != nullptr && ownerWindow != nullptr && GetWindow(window, GW_OWNER) == ownerWindow;
}

bool StandsAlone(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  return window != nullptr && GetWindow(window, GW_OWNER) == nullptr;
}

bool IsBlockedByModal(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  return window != nullptr && IsWindowVisible(window) && !IsWindowEnabled(window);
}

// Win32 lends the default look (BS_DEFPUSHBUTTON) to whichever push button
// has the focus, so the window cannot tell the template's own default: the
// template, which the backend builds the window from, says it.
bool IsDefaultButton(const Dialog& dialog, int id) {
  if (ControlOf(dialog, id) == nullptr) return false;
  const DialogTemplate* layout = FindDialogTemplate(dialog.TemplateId());
  if (layout == nullptr) return false;
  for (const ControlTemplate& control : layout->controls) {
    if (control.id == id) return control.kind == ControlKind::DefaultPushButton;
  }
  return false;
}

bool HasWindowIcon(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  return window != nullptr && (SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0 ||
                               SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0);
}

Rect WindowFrame(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  RECT r{};
  if (window == nullptr || !GetWindowRect(window, &r)) return Rect{-1, -1, -1, -1};
  return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Rect ScreenWorkArea(const Dialog& dialog) {
  HWND window = WindowOf(dialog);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info)) return Rect{-1, -1, -1, -1};
  const RECT& r = info.rcWork;
  return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool ProcessEventsUntil(const std::function<bool()>& done, int boundMs) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(boundMs);
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, PUMP_MS)),
                              QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return done();
      }
      Dispatch(msg);
    }
  }
  return true;
}

void ProcessEventsFor(int ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      Dispatch(msg);
    }
  }
}

void RunNestedLoopFor(int ms) { ProcessEventsFor(ms); }

namespace {

// The message box over owner: the enabled dialog-class window it owns.
HWND BoxOver(const Dialog& owner) {
  struct Search {
    HWND owner;
    HWND box = nullptr;
  } search{WindowOf(owner)};
  if (search.owner == nullptr) return nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        if (GetWindow(hwnd, GW_OWNER) != s.owner || !IsWindowVisible(hwnd) || !HasClass(hwnd, L"#32770")) return TRUE;
        s.box = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.box;
}

}  // namespace

MessageBoxView MessageBoxOver(const Dialog& owner) {
  MessageBoxView view;
  HWND box = BoxOver(owner);
  if (box == nullptr) return view;
  view.shown = true;
  view.caption = Utf8(TextOf(box));
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    if (HasClass(child, L"Button")) {
      ++view.buttons;
      view.okButton = view.okButton || GetDlgCtrlID(child) == IDOK;
    } else if (HasClass(child, L"Static")) {
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        view.icon = view.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
      } else if (GetWindowTextLengthW(child) > 0) {
        if (!view.text.empty()) view.text += '\n';
        view.text += Utf8(Lines(TextOf(child)));
      }
    }
  }
  return view;
}

bool CloseMessageBoxOver(const Dialog& owner) {
  HWND box = BoxOver(owner);
  if (box == nullptr) return false;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  return true;
}

void WhenPromptUp(std::function<void()> action) {
  g_promptActions.push_back(std::move(action));
  StartPump();
}

int ClearPendingPromptActions() {
  const int count = static_cast<int>(g_promptActions.size());
  g_promptActions.clear();
  StopPumpWhenIdle();
  return count;
}

PromptView ShownPrompt() {
  PromptView view;
  HWND prompt = TopPrompt();
  if (prompt == nullptr) return view;
  view.shown = true;
  view.caption = Utf8(TextOf(prompt));
  if (HWND field = FileNameField(prompt)) {
    view.fileDialog = true;
    view.fileName = Utf8(TextOf(field));
    return view;
  }
  for (HWND child = GetWindow(prompt, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) && HasClass(child, L"Static") && GetWindowTextLengthW(child) > 0) {
      if (!view.text.empty()) view.text += '\n';
      view.text += Utf8(Lines(TextOf(child)));
    }
  }
  return view;
}

bool AcceptPrompt(const std::string& path) {
  HWND prompt = TopPrompt();
  if (prompt == nullptr) return false;
  HWND field = FileNameField(prompt);
  if (field != nullptr && !path.empty()) SetWindowTextW(field, Wide(path).c_str());
  const bool question = field == nullptr && GetDlgItem(prompt, IDYES) != nullptr;
  PostMessageW(prompt, WM_COMMAND, question ? IDYES : IDOK, 0);
  return true;
}

bool CancelPrompt() {
  HWND prompt = TopPrompt();
  if (prompt == nullptr) return false;
  // A yes/no box has no Cancel: No is its way out.
  PostMessageW(prompt, WM_COMMAND, GetDlgItem(prompt, IDNO) != nullptr ? IDNO : IDCANCEL, 0);
  return true;
}

namespace {

int g_shown = 0;

// Counts top-level windows as they become visible.
LRESULT CALLBACK CountShows(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == WM_WINDOWPOSCHANGED &&
      (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW) != 0 &&
      GetAncestor(call->hwnd, GA_ROOT) == call->hwnd) {
    ++g_shown;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

struct ShowCounter::Impl {
  HHOOK hook = nullptr;
  int start = 0;
};

ShowCounter::ShowCounter() : impl(std::make_unique<Impl>()) {
  impl->start = g_shown;
  impl->hook = SetWindowsHookExW(WH_CALLWNDPROCRET, CountShows, nullptr, GetCurrentThreadId());
}

ShowCounter::~ShowCounter() {
  if (impl->hook != nullptr) UnhookWindowsHookEx(impl->hook);
}

int ShowCounter::Shown() const { return g_shown - impl->start; }

}  // namespace uitest

}  // namespace morvane
