// SPDX-License-Identifier: GPL-3.0-or-later
// Text between the layer (UTF-8, CR LF line ends) and Qt's widgets.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include "backend.h"
#include "ui/qt_bridge.h"
#include "window_internal.h"

namespace morvane {

namespace {
// Property name under which SetText keeps every widget's raw text; WidgetText falls back to it.
constexpr const char* RAW_TEXT = "morvaneText";

// Drops each mnemonic '&' and turns "&&" into "&": "Save && &Quit" becomes "Save & Quit", and a
// trailing lone '&' is dropped.
QString StaticShown(const QString& text, unsigned style) {
  if (style & CTL_NO_PREFIX) return text;
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        shown += u'&';
        ++i;
      }
      continue;
    }
    shown += text[i];
  }
  return shown;
}
}  // namespace

// The explicit length converts the whole string, and the conversion does not stop at a zero byte.
QString ToQt(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

QString CrLfToLf(const QString& text) {
  QString copy = text;
  copy.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return copy;
}

void backend::SetText(ControlSlot& slot, const std::string& utf8) {
  QWidget* w = slot.widget;
  // Without a widget even the raw text is not kept.
  if (w == nullptr) return;
  const QString text = ToQt(utf8);
  // Stored before the switch, so every kind keeps its text, shown or not.
  w->setProperty(RAW_TEXT, text);
  switch (slot.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::AutoRadioButton:
    case ControlKind::AutoCheckBox:
      static_cast<QAbstractButton*>(w)->setText(text);
      break;
    case ControlKind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
    case ControlKind::StaticText: {
      // A label with a buddy keeps its '&': Qt underlines the letter and gives it the buddy's focus.
      auto* label = static_cast<QLabel*>(w);
      label->setText(label->buddy() != nullptr ? text : StaticShown(text, slot.style));
      break;
    }
    case ControlKind::Edit:
      if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        // Only the multi-line edit turns CR LF into LF; a line edit takes the text as given.
        e->setPlainText(CrLfToLf(text));
      } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
        l->setText(text);
      }
      break;
    case ControlKind::Icon:
    case ControlKind::ProgressBar:
    case ControlKind::RaisedFrame:
    case ControlKind::ListView:
      break;  // the text is kept but not shown, as for the window text of such controls
  }
}

std::string WidgetText(const QWidget* w) {
  if (w == nullptr) return {};
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) {
    QString text = e->toPlainText();
    // The reverse of SetText: each LF becomes CR LF again.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQt(text);
  }
  if (auto* l = qobject_cast<const QLineEdit*>(w)) return FromQt(l->text());
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return FromQt(b->text());
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return FromQt(g->title());
  // Labels and kinds without text land here, so a static text reads back with its '&' marks; if no
  // text was ever set, the result is empty.
  return FromQt(w->property(RAW_TEXT).toString());
}

std::string backend::Text(const ControlSlot& slot) { return WidgetText(slot.widget); }

}  // namespace morvane
