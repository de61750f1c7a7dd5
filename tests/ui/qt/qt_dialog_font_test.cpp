// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs' text on a Qt desktop: the desktop's UI font for Latin text,
// the CJK faces only for the glyphs it lacks, and every template's texts
// whole inside their controls at the units measured from that font.

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "resources/dialog_templates.h"
#include "ui/dialog.h"
#include "ui/dialog_units.h"
#include "ui/qt_bridge.h"
#include "uitest/dialog_driver.h"

namespace morvane {

namespace {

// Text as drawn: decoded from UTF-8 with every '&' dropped, so that mnemonic markers are not
// counted in the measured width.
QString Shown(const char* text) { return QString::fromUtf8(text).remove(u'&'); }

// Whether every glyph of text is drawn from a font that has it.
bool AllGlyphsFound(const QString& text, const QFont& font) {
  // Laying out one line makes Qt choose a font for each glyph, including fallbacks, so the glyph
  // runs show what will really be drawn.
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  // No runs at all, as with empty text, counts as not found.
  if (runs.isEmpty()) return false;
  for (const QGlyphRun& run : runs) {
    for (quint32 glyph : run.glyphIndexes()) {
      // Glyph index 0 is a font's missing-glyph mark, so any 0 means some character found no font.
      if (glyph == 0) return false;
    }
  }
  return true;
}

}  // namespace

TEST(DialogFont, LatinTextIsInTheDesktopFontAndFullWidthMarksStillHaveGlyphs) {
  // The family Qt resolves for the application font, which every dialog's font must match.
  const QString desktop = QFontInfo(QGuiApplication::font()).family();
  for (const DialogTemplate& t : AllDialogTemplates()) {
    Dialog dialog(t.id);
    uitest::RunModal(dialog, [&] {
      const QFont font = DialogAccess::Window(dialog)->font();
      EXPECT_EQ(QFontInfo(font).family(), desktop) << t.id;
      // The fullwidth exclamation marks need a fallback face, while the family reported for Latin
      // text stays the desktop's.
      EXPECT_TRUE(AllGlyphsFound(QStringLiteral("no answer！ file size error！"), font)) << t.id;
      dialog.EndDialog(IDCANCEL);
    });
  }
}

TEST(DialogFont, EveryTemplateShowsItsTextsWhole) {
  for (const DialogTemplate& t : AllDialogTemplates()) {
    Dialog dialog(t.id);
    uitest::RunModal(dialog, [&] {
      // The template's font gives the base units that turn template coordinates into pixels.
      const DialogBaseUnits base = MeasureDialogBaseUnits(t.fontName, t.fontPointSize);
      for (const ControlTemplate& c : t.controls) {
        const QString text = Shown(c.text);
        // Empty texts, icons and edits are skipped, since icons show no text and edits hold what
        // the user types.
        if (text.isEmpty() || c.kind == ControlKind::Icon || c.kind == ControlKind::Edit) continue;
        // The control's intended pixel rectangle. The widget is found by exact geometry, so a
        // misplaced widget also fails the assertion below.
        const QRect placed(DialogUnitsToPixelsX(c.x, base), DialogUnitsToPixelsY(c.y, base),
                           DialogUnitsToPixelsX(c.width, base), DialogUnitsToPixelsY(c.height, base));
        QWidget* w = nullptr;
        // Only direct children that can show text are considered, and the last match wins.
        for (QWidget* child : DialogAccess::Window(dialog)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
          const bool showsText = qobject_cast<QAbstractButton*>(child) != nullptr ||
                                 qobject_cast<QGroupBox*>(child) != nullptr || qobject_cast<QLabel*>(child) != nullptr;
          if (showsText && child->geometry() == placed) w = child;
        }
        ASSERT_NE(w, nullptr) << t.id << " '" << c.text << "'";
        const QFontMetrics metrics(w->font());
        const int advance = metrics.horizontalAdvance(text);
        const std::string where = std::to_string(t.id) + " '" + c.text + "'";
        // Radio text must fit in the style's contents area beside the indicator, not in the whole
        // widget.
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
          QStyleOptionButton option;
          option.initFrom(radio);
          option.text = radio->text();
          const QRect room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
          EXPECT_LE(advance, room.width()) << where;
          EXPECT_LE(metrics.height(), radio->height()) << where;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
          // A push button's text needs a frame width of room on each side.
          const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
          EXPECT_LE(advance + 2 * frame, button->width()) << where;
          EXPECT_LE(metrics.height(), button->height()) << where;
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
          // A group box's title gets about two average characters of room beyond its own width.
          EXPECT_LE(advance + metrics.averageCharWidth() * 2, group->width()) << where;
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
          // Labels may wrap, so their wrapped bounding box must lie inside their contents.
          const QRect inside = label->contentsRect();
          const QRect needed = metrics.boundingRect(inside, static_cast<int>(label->alignment()) | Qt::TextWordWrap,
                                                    label->text());
          EXPECT_TRUE(inside.contains(needed)) << where << ": " << needed.width() << "x" << needed.height()
                                               << " in " << inside.width() << "x" << inside.height();
        }
      }
      dialog.EndDialog(IDCANCEL);
    });
  }
}

}  // namespace morvane
