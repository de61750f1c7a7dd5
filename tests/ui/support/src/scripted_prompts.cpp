// SPDX-License-Identifier: GPL-3.0-or-later
#include "uitest/scripted_prompts.h"

#include "ui/dialog.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace uitest {

// Installs this object as the prompts in use and keeps the one it replaced, so instances nest and
// the destructor puts each predecessor back in reverse order.
ScriptedPrompts::ScriptedPrompts() { previous = InstallPrompts(this); }
ScriptedPrompts::~ScriptedPrompts() { InstallPrompts(previous); }

void ScriptedPrompts::QueueFile(std::string path) { answers.emplace_back(std::move(path)); }
// An empty answer, which ChooseFile hands back as a cancelled choice.
void ScriptedPrompts::QueueCancel() { answers.emplace_back(std::nullopt); }
void ScriptedPrompts::QueueAnswer(bool yes) { yesNo.push_back(yes); }
void ScriptedPrompts::OnMessage(std::function<void(const MessageRecord&)> callback) { onMessage = std::move(callback); }
void ScriptedPrompts::KeepMessagesOpenFor(int ms) { keepOpenMs = ms; }

std::vector<std::string> ScriptedPrompts::MessageTexts() const {
  std::vector<std::string> texts;
  for (const MessageRecord& m : messages) texts.push_back(m.text);
  return texts;
}

// The message callback and the keep-open time survive a clear.
void ScriptedPrompts::Clear() {
  messages.clear();
  files.clear();
  answers.clear();
  yesNo.clear();
}

void ScriptedPrompts::ShowMessage(Dialog* owner, const std::string& text, const std::string& caption) {
  Show(owner, text, caption, false);
}

// The owner's timers and visibility are read at the moment the message appears; a null owner
// leaves those fields at their defaults.
void ScriptedPrompts::Show(Dialog* owner, const std::string& text, const std::string& caption, bool question) {
  MessageRecord record;
  record.question = question;
  record.owner = owner;
  record.text = text;
  record.caption = caption;
  if (owner != nullptr) {
    record.ownerTimers = owner->RunningTimers();
    record.ownerVisible = owner->IsVisible();
  }
  messages.push_back(record);
  if (onMessage) onMessage(record);
  // Runs events for that long so the test can see what happens while the message would be open.
  if (keepOpenMs > 0) RunNestedLoopFor(keepOpenMs);
}

bool ScriptedPrompts::AskYesNo(Dialog* owner, const std::string& text, const std::string& caption) {
  Show(owner, text, caption, true);
  // With no queued answer the question reads as "no".
  if (yesNo.empty()) return false;
  const bool yes = yesNo.front();
  yesNo.pop_front();
  return yes;
}

std::optional<std::string> ScriptedPrompts::ChooseFile(const FileRequest& request) {
  // The request is recorded even when no answer is queued, which reads as a cancel.
  files.push_back(FileRecord{request});
  if (answers.empty()) return std::nullopt;
  std::optional<std::string> answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace uitest

}  // namespace morvane
