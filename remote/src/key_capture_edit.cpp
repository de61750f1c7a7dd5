// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/key_capture_edit.h"

#include <utility>

#include "ui/virtual_keys.h"

namespace morvane {

KeyCaptureEdit::~KeyCaptureEdit() = default;

void KeyCaptureEdit::SetKeySink(std::function<void(RemoteKeyCode)> sink) { keySink = std::move(sink); }

void KeyCaptureEdit::OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned flags) {
  Edit::OnKeyDown(virtualKey, repeatCount, flags);
  // Every key-down sends one frame; the repeat count and flags do not matter.
  const RemoteKey* key = FindRemoteKeyByVirtualKey(virtualKey);
  if (key != nullptr && keySink) keySink(key->code);
}

bool KeyCaptureEdit::PreTranslateKeyDown(unsigned virtualKey) {
  if (virtualKey == VK_RETURN || virtualKey == VK_ESCAPE) {
    OnKeyDown(virtualKey, 1, 0);
    return true;
  }
  return Edit::PreTranslateKeyDown(virtualKey);
}

}  // namespace morvane
