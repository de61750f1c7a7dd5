// SPDX-License-Identifier: GPL-3.0-or-later
// The message box and file dialog calls, the same on every platform: they go
// through the current prompts, which each backend provides.

#include <utility>

#include "ui/dialog.h"
#include "ui/prompts.h"

namespace morvane {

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
