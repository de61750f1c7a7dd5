// SPDX-License-Identifier: GPL-3.0-or-later
// Builds a dialog's window and controls from its template, and takes them down.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <string_view>

#include "backend.h"
#include "dialog_impl.h"
#include "list_view.h"
#include "resources/program_icon.h"
#include "ui/dialog_units.h"

namespace morvane {

namespace {

// These kinds are QAbstractButton subclasses: Build connects their clicked signal to OnCommand and
// casts them as such.
bool IsButtonKind(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefaultPushButton ||
         kind == ControlKind::AutoRadioButton || kind == ControlKind::AutoCheckBox;
}

// Only these kinds keep a focus policy or can become a label's buddy. Every other kind gets
// Qt::NoFocus.
bool TakesFocus(ControlKind kind) {
  return IsButtonKind(kind) || kind == ControlKind::Edit || kind == ControlKind::ListView;
}

// Whether a label's text has a mnemonic: a single '&' before a letter.
bool HasMnemonic(const ControlTemplate& c) {
  // "&&" is a literal ampersand and is skipped as a pair. So "A&&B" has no mnemonic, while "A&&&B"
  // has one at 'B': i reaches 3, and text[4] is 'B'.
  if (c.style & CTL_NO_PREFIX) return false;
  const std::string_view text = c.text;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return true;
    ++i;
  }
  return false;
}

// As in platform dialogs, a label's mnemonic gives the focus to the control
// after it in the template.
void SetBuddies(const DialogTemplate& t, const ControlSlots& controls) {
  // controls and t.controls run in step, both in template order, because Build pushes one slot for
  // each template control. The last control has no control after it to be its buddy.
  for (std::size_t i = 0; i + 1 < controls.size(); ++i) {
    if (controls[i]->kind != ControlKind::StaticText || !HasMnemonic(t.controls[i])) continue;
    for (std::size_t next = i + 1; next < controls.size(); ++next) {
      // Labels, group boxes and other kinds that take no focus are passed over. A label with no
      // focus-taking control after it gets no buddy.
      if (!TakesFocus(controls[next]->kind)) continue;
      auto* label = static_cast<QLabel*>(controls[i]->widget);
      label->setBuddy(controls[next]->widget);
      backend::SetText(*controls[i], t.controls[i].text);
      break;
    }
  }
}

}  // namespace

void Dialog::Impl::Build(Dialog& dialog, QWidget* parent) {
  const DialogTemplate& t = *tmpl;
  // A dialog with an owner window is that window's transient child; one
  // without is a window of its own, with its own task-bar entry.
  Qt::WindowFlags flags = (parent ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
  // With CustomizeWindowHint, Qt shows only the title-bar parts asked for here. A template without
  // DLG_CAPTION therefore gets no title bar.
  if (t.style & DLG_CAPTION) flags |= Qt::WindowTitleHint;
  if (t.style & DLG_SYSTEM_MENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t.style & DLG_MINIMIZE_BOX) flags |= Qt::WindowMinimizeButtonHint;
  // The window keeps a reference to controls, which this loop fills in below. Its key handling
  // finds slots through that vector.
  window = std::make_unique<DialogWindow>(dialog, controls, parent, flags);
  DialogWindow* w = window.get();

  const QFont font = DialogFont(t.fontName, t.fontPointSize);
  w->setFont(font);
  const DialogBaseUnits base = MeasureDialogBaseUnits(t.fontName, t.fontPointSize);
  auto px = [&](int du) { return DialogUnitsToPixelsX(du, base); };
  auto py = [&](int du) { return DialogUnitsToPixelsY(du, base); };
  // Template sizes are in dialog units, which are turned into pixels through base units measured
  // on the dialog font. The fixed size means the window cannot be resized.
  w->setFixedSize(px(t.width), py(t.height));
  w->setWindowTitle(ToQt(t.caption));
  // The window filters its own key presses, and below it also filters each control's, so Esc,
  // Enter and mnemonics reach it first.
  w->installEventFilter(w);

  // The radio group in progress. It is null until the first radio button, and a control with
  // CTL_GROUP ends it.
  QButtonGroup* group = nullptr;
  for (const ControlTemplate& c : t.controls) {
    auto slot = ControlSlot::For(c);
    const QString text = ToQt(c.text);
    QWidget* widget = nullptr;
    switch (c.kind) {
      case ControlKind::PushButton:
      case ControlKind::DefaultPushButton: {
        auto* b = new QPushButton(text, w);
        // Enter is handled by the dialog's own rules, never by Qt's default-button logic.
        b->setAutoDefault(false);
        b->setDefault(c.kind == ControlKind::DefaultPushButton);
        widget = b;
        break;
      }
      case ControlKind::AutoRadioButton: {
        // Left auto-exclusive (the group decides anyway): assistive technology
        // announces only an auto-exclusive button as a radio button.
        auto* r = new QRadioButton(text, w);
        // For example, three radio buttons in a row without CTL_GROUP share one group, and a
        // fourth button with CTL_GROUP starts a second group.
        if (!group || (c.style & CTL_GROUP)) {
          group = new QButtonGroup(w);
          group->setExclusive(true);
        }
        group->addButton(r);
        // Every button in a group stores the same QButtonGroup. The radio-setting code reads it
        // from the first button to lift exclusivity while it checks and clears buttons.
        slot->radioGroup = group;
        widget = r;
        break;
      }
      case ControlKind::AutoCheckBox:
        widget = new QCheckBox(text, w);
        break;
      case ControlKind::ListView: {
        QTableView* view = MakeListView(*slot, w);
        if (!(c.style & CTL_BORDER)) view->setFrameShape(QFrame::NoFrame);
        widget = view;
        break;
      }
      case ControlKind::GroupBox:
        widget = new QGroupBox(text, w);
        break;
      case ControlKind::StaticText: {
        auto* l = new QLabel(w);
        // A static control paints its own background, over whatever it lies on.
        l->setAutoFillBackground(true);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment((c.style & CTL_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        widget = l;
        break;
      }
      case ControlKind::Icon: {
        auto* l = new QLabel(w);
        // The text holds the icon id as a number. Any other id, or text that is not a number,
        // leaves the label blank.
        if (text.toInt() == PROGRAM_ICON_ID) {
          l->setPixmap(ProgramIcon().pixmap(PROGRAM_ICON_SIZE, PROGRAM_ICON_SIZE));
        }
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = l;
        break;
      }
      case ControlKind::Edit: {
        if (c.style & CTL_MULTI_LINE) {
          auto* e = new TextEditWidget(*slot, w);
          e->setReadOnly(c.style & CTL_READ_ONLY);
          if (c.style & CTL_READ_ONLY) {
            e->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
          }
          // Tab moves the focus on instead of typing a tab, so the dialog's tab order still works
          // inside a multi-line edit.
          e->setTabChangesFocus(true);
          // With CTL_AUTO_HSCROLL, long lines scroll sideways; without it, they wrap at the
          // widget's width.
          e->setLineWrapMode((c.style & CTL_AUTO_HSCROLL) ? QPlainTextEdit::NoWrap
                                                           : QPlainTextEdit::WidgetWidth);
          if (!(c.style & CTL_BORDER)) e->setFrameShape(QFrame::NoFrame);
          e->setPlainText(CrLfToLf(text));
          widget = e;
        } else {
          auto* e = new LineEditWidget(*slot, w);
          e->setReadOnly(c.style & CTL_READ_ONLY);
          e->setFrame(c.style & CTL_BORDER);
          if (c.style & CTL_CENTER) e->setAlignment(Qt::AlignCenter);
          if (c.style & CTL_READ_ONLY) {
            // A read-only edit shows the dialog's background, so it can sit on a group box's edge.
            QPalette palette = e->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            e->setPalette(palette);
          }
          e->setText(text);
          widget = e;
        }
        break;
      }
      case ControlKind::ProgressBar: {
        auto* p = new QProgressBar(w);
        // The range is fixed at 0 to 100, and the bar starts empty and shows no percentage text.
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        widget = p;
        break;
      }
      case ControlKind::RaisedFrame: {
        auto* f = new QFrame(w);
        f->setFrameStyle(QFrame::Panel | QFrame::Raised);
        widget = f;
        break;
      }
    }
    // A control that is not a radio button but has CTL_GROUP closes the group. The next radio
    // button then starts a new group even without CTL_GROUP of its own.
    if (c.kind != ControlKind::AutoRadioButton && (c.style & CTL_GROUP)) group = nullptr;
    // The widget is stored before backend::SetText, which sets the text through the slot.
    slot->widget = widget;
    slot->base = base;
    backend::SetText(*slot, c.text);
    widget->setGeometry(px(c.x), py(c.y), px(c.width), py(c.height));
    if (TakesFocus(c.kind)) {
      // Tab-stop controls can be reached by Tab and by mouse, the others only by a click.
      widget->setFocusPolicy((c.style & CTL_TAB_STOP) ? Qt::StrongFocus : Qt::ClickFocus);
    } else {
      widget->setFocusPolicy(Qt::NoFocus);
    }
    if (c.style & CTL_DISABLED) widget->setEnabled(false);
    if (c.style & CTL_HIDDEN) widget->hide();
    widget->installEventFilter(w);
    // Buttons without an id send no command. The lambda captures dialog by reference, and the
    // connection ends when the window w is destroyed.
    if (IsButtonKind(c.kind) && c.id != NO_CONTROL_ID) {
      const int id = c.id;
      QObject::connect(static_cast<QAbstractButton*>(widget), &QAbstractButton::clicked, w,
                       [&dialog, id] { dialog.OnCommand(id); });
    }
    // The slot is pushed last, so each slot's index matches its template control's index, which
    // SetBuddies relies on.
    controls.push_back(std::move(slot));
  }
  // Buddies are set once every control exists, because a label's buddy comes after it in the
  // template.
  SetBuddies(t, controls);
}

void Dialog::Impl::Destroy() {
  // The timers are children of the window and die with it, so they are stopped and the map entries
  // dropped before the window is reset.
  for (auto& [id, timer] : timers) timer->stop();
  timers.clear();  // owned by the window
  // A tick that is already queued then finds no running timer and skips OnTimer.
  pendingTicks.clear();
  // The widgets, groups and models belong to the window. Their slot pointers are cleared before
  // the window is reset, so nothing reached through a slot points at a deleted object.
  for (auto& slot : controls) {
    slot->widget = nullptr;
    slot->radioGroup = nullptr;
    slot->model = nullptr;
    slot->edit = nullptr;
    slot->list = nullptr;
  }
  window.reset();
  // Cleared after the window is gone, because the window holds a reference to this vector.
  controls.clear();
}

}  // namespace morvane
