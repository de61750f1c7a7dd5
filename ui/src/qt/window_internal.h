// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt backend's widgets of a running dialog (the window and its edits) and
// the helpers its files share.

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QString>

#include <string>

#include "control_slot.h"

namespace morvane {

class Dialog;

QString ToQt(const std::string& utf8);
std::string FromQt(const QString& text);
QFont DialogFont(const char* fontName, int pointSize);
QIcon ProgramIcon();
QString CrLfToLf(const QString& text);

// A message box is at least this wide, so the window manager can show its
// caption whole beside the title bar's buttons.
int MessageBoxMinimumWidth(const QString& caption, const QFont& font);
void KeepCaptionWhole(QMessageBox& box);

// Calls the bound edit's OnKeyDown after the widget's own processing.
void NotifyKeyDown(ControlSlot& slot, const QKeyEvent& event);

class LineEditWidget : public QLineEdit {
 public:
  LineEditWidget(ControlSlot& record, QWidget* parent) : QLineEdit(parent), slot(record) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ControlSlot& slot;
};

class TextEditWidget : public QPlainTextEdit {
 public:
  TextEditWidget(ControlSlot& record, QWidget* parent) : QPlainTextEdit(parent), slot(record) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ControlSlot& slot;
};

class DialogWindow : public QDialog {
 public:
  using Controls = ControlSlots;
  DialogWindow(Dialog& owner, const Controls& records, QWidget* parent, Qt::WindowFlags flags)
      : QDialog(parent, flags), dialog(owner), controls(records) {}

  ControlSlot* SlotOf(const QObject* widget) const;

  void done(int result) override;
  void reject() override;
  void accept() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool PressMnemonic(const QKeyEvent& key);

  Dialog& dialog;
  const Controls& controls;
};

}  // namespace morvane
