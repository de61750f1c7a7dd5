// SPDX-License-Identifier: GPL-3.0-or-later
// The message box and file dialog calls, the same on every platform: they go
// through the installed prompts, else the backend's own.

#include <utility>

#include "backend.h"
#include "ui/dialog.h"
#include "ui/prompts.h"

namespace morvane {

namespace {
Prompts* g_installed = nullptr;
}

Prompts::~Prompts() = default;

Prompts& CurrentPrompts() { return g_installed != nullptr ? *g_installed : backend::PlatformPrompts(); }

Prompts* InstallPrompts(Prompts* prompts) { return std::exchange(g_installed, prompts); }

int Dialog::MessageBox(const std::string& text, const std::string& caption) {
  CurrentPrompts().ShowMessage(this, text, caption);
  return IDOK;
}

bool Dialog::AskYesNo(const std::string& text, const std::string& caption) {
  return CurrentPrompts().AskYesNo(this, text, caption);
}

int MessageBox(const std::string& text, const std::string& caption) {
  CurrentPrompts().ShowMessage(nullptr, text, caption);
  return IDOK;
}

FileDialog::FileDialog(FileRequest fileRequest) : request(std::move(fileRequest)) {}

int FileDialog::DoModal() {
  std::optional<std::string> chosen = CurrentPrompts().ChooseFile(request);
  path = chosen.value_or(std::string());
  return chosen ? IDOK : IDCANCEL;
}

std::string FileDialog::GetPathName() const { return path; }

}  // namespace morvane
