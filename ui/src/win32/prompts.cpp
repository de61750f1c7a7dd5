// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes and the open and save-as dialogs of Windows. Texts are UTF-8
// inside and UTF-16 at the call.

#include "win32_internal.h"

#include "backend.h"
#include "file_filter.h"
#include "ui/prompts.h"

namespace morvane {

namespace {

// Long paths are allowed for; a name longer than this is a cancel.
constexpr DWORD PATH_BUFFER_CHARS = 32768;

HWND OwnerWindow(Dialog* owner) { return owner != nullptr ? WindowOf(*owner) : nullptr; }

// Under an X11 window manager the focus that goes back to a message box's
// owner arrives as a window-system event. Taken in only once the caller has
// closed the owner too (the connection check's "connect ok!"), it names a
// window that is gone and no window is left active. The events are taken in
// here, for a moment; the filter matches no message, so nothing queued for
// the caller's windows is dispatched.
constexpr int SETTLE_STEPS = 20;
constexpr DWORD SETTLE_STEP_MS = 5;
constexpr UINT NO_MESSAGE = WM_APP + 0x3FFF;

void LetTheActivationSettle() {
  MSG msg;
  for (int i = 0; i < SETTLE_STEPS; ++i) {
    PeekMessageW(&msg, nullptr, NO_MESSAGE, NO_MESSAGE, PM_NOREMOVE);
    Sleep(SETTLE_STEP_MS);
  }
}

class Win32Prompts : public Prompts {
 public:
  void ShowMessage(Dialog* owner, const std::string& text, const std::string& caption) override {
    HWND ownerWindow = OwnerWindow(owner);
    MessageBoxW(ownerWindow, Wide(text).c_str(), Wide(caption).c_str(), MB_OK);
    if (ownerWindow != nullptr) LetTheActivationSettle();
  }

  bool AskYesNo(Dialog* owner, const std::string& text, const std::string& caption) override {
    HWND ownerWindow = OwnerWindow(owner);
    const int answer = MessageBoxW(ownerWindow, Wide(text).c_str(), Wide(caption).c_str(), MB_YESNO | MB_DEFBUTTON2);
    if (ownerWindow != nullptr) LetTheActivationSettle();
    return answer == IDYES;
  }

  std::optional<std::string> ChooseFile(const FileRequest& request) override {
    const std::wstring title = Wide(request.title);
    const std::wstring filter = Win32FilterFromFilterString(request.filter);
    const std::wstring extension = Wide(request.defaultExtension);
    std::wstring path = Wide(request.initialName);
    path.resize(PATH_BUFFER_CHARS, L'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerWindow(request.owner);
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = PATH_BUFFER_CHARS;
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = FileDialogFlags(request);
    const BOOL confirmed = request.kind == FileDialogKind::Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!confirmed) return std::nullopt;
    path.resize(wcsnlen(path.c_str(), path.size()));
    return Utf8(path);
  }
};

}  // namespace

Prompts& backend::PlatformPrompts() {
  static Win32Prompts prompts;
  return prompts;
}

DWORD FileDialogFlags(const FileRequest& request) {
  DWORD flags = OFN_EXPLORER;
  if (request.hideReadOnly) flags |= OFN_HIDEREADONLY;
  if (request.confirmOverwrite) flags |= OFN_OVERWRITEPROMPT;
  if (request.fileMustExist) flags |= OFN_FILEMUSTEXIST;
  return flags;
}

std::wstring Win32FilterFromFilterString(const std::string& filter) {
  std::wstring result;
  for (const FileFilterEntry& entry : SplitFilterString(filter)) {
    result += Wide(entry.description) + L'\0' + Wide(entry.patterns) + L'\0';
  }
  if (!result.empty()) result += L'\0';
  return result;
}

}  // namespace morvane
