// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_units.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

#include "resources/program_icon.h"
#include "window_internal.h"

namespace morvane {

QFont DialogFont(const char* fontName, int) {
  // The desktop's UI face and size, as the message boxes have: the template's
  // own face stands for the dialog font of the system the dialogs were drawn
  // for, and where it is missing its stand-ins are Song/Ming faces with
  // typewriter-like Latin. They follow the desktop's face only for the glyphs
  // it lacks, such as the full-width punctuation of the messages.
  QFont font = QGuiApplication::font();
  // The face the desktop's font resolves to: a generic name ("Sans Serif")
  // first in the list would not be found by every font database.
  QStringList families{QFontInfo(font).family()};
  families += {QString::fromUtf8(fontName), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
               QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK SC"),
               QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
  font.setFamilies(families);
  return font;
}

DialogBaseUnits MeasureDialogBaseUnits(const char* fontName, int pointSize) {
  const QFontMetrics metrics(DialogFont(fontName, pointSize));
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return BaseUnitsFromMetrics(width, metrics.height());
}

QIcon ProgramIcon() {
  const std::span<const char* const> xpm = FindIconXpm(PROGRAM_ICON_ID);
  return QIcon(QPixmap(xpm.data()));
}

}  // namespace morvane
