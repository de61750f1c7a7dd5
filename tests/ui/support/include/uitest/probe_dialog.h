// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A dialog over any template that records what reaches its handlers; OK and
// Cancel keep their base behaviour unless told otherwise.

#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace morvane {

namespace uitest {

// The result of a run the test itself ended, which no handler gives.
inline constexpr int ENDED_BY_TEST = 99;

class ProbeDialog : public Dialog {
 public:
  explicit ProbeDialog(int templateId, Dialog* owner = nullptr) : Dialog(templateId, owner) {}
  explicit ProbeDialog(const DialogTemplate& t, Dialog* owner = nullptr) : Dialog(t, owner) {}

  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    if (onInit) onInit(*this);
    return focusFirst;
  }
  void OnOK() override {
    calls.push_back("OnOK");
    if (!okDoesNothing) Dialog::OnOK();
  }
  void OnCancel() override {
    calls.push_back("OnCancel");
    Dialog::OnCancel();
  }
  void OnCommand(int id) override {
    commands.push_back(id);
    Dialog::OnCommand(id);
  }
  void OnTimer(int id) override {
    ticks.push_back(id);
    if (onTimer) onTimer(*this, id);
  }
  void DoDataExchange(DataExchange& exchange) override {
    if (radioFirstId != 0) exchange.Radio(radioFirstId, radioIndex);
  }
  bool EnterPressesFocusedButton() const override { return enterPressesFocusedButton; }

  std::function<void(ProbeDialog&)> onInit;
  std::function<void(ProbeDialog&, int)> onTimer;
  bool focusFirst = true;
  bool okDoesNothing = false;
  bool enterPressesFocusedButton = true;
  int radioFirstId = 0;  // 0: no radio group exchanged
  int radioIndex = -1;
  std::vector<std::string> calls;
  std::vector<int> commands;
  std::vector<int> ticks;
};

}  // namespace uitest

}  // namespace morvane
