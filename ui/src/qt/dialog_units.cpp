// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

#include "resources/program_icon.h"
#include "window_internal.h"

namespace morvane {

QFont DialogFont(const char* fontName, int pointSize) {
  QFont font;
  // Asked for by its own name first; the Song/Ming and CJK faces after it
  // also carry the full-width punctuation of the messages.
  font.setFamilies({QString::fromUtf8(fontName), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                    QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
  font.setPointSize(pointSize);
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
