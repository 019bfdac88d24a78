// The layout checker of the screenshot tests: walks a window's visible
// widgets and lists what a reader of the window would see as broken, namely
// two sibling controls over one another, a control sticking out of the box it
// sits in, and a caption (label, button, check box, radio, group title) that
// does not fit its control. Composite widgets (combo boxes, spin boxes, lists)
// are taken as one control: their inner parts are their own business.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

#include "gui/shell/controls.h"

namespace brenvo::test {

inline QString Describe(const QWidget* w) {
  const int id = gui::ControlId(w);
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) text = group->title();
  QString out = QString::fromLatin1(w->metaObject()->className());
  if (id != 0) out += QStringLiteral(" #%1").arg(id);
  if (!w->objectName().isEmpty()) out += QStringLiteral(" '%1'").arg(w->objectName());
  if (!text.isEmpty()) out += QStringLiteral(" \"%1\"").arg(text.left(40));
  return out;
}

// Whether the checker looks inside `w`: plain containers only.
inline bool IsContainer(const QWidget* w) {
  if (qobject_cast<const QScrollArea*>(w) != nullptr) return true;  // looked into through its widget()
  if (qobject_cast<const QAbstractScrollArea*>(w) != nullptr ||
      qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
      qobject_cast<const QAbstractButton*>(w) != nullptr) {
    return false;
  }
  return true;
}

// Texts a widget elides on purpose are not clipped.
inline bool Elided(const QString& text) {
  return text.endsWith(QStringLiteral("...")) || text.contains(QChar(0x2026));
}

inline int TextWidth(const QFontMetrics& fm, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

// Button texts drop the '&' of their shortcut.
inline QString Shown(QString text) { return text.remove(QRegularExpression(QStringLiteral("&(?!&)"))); }

// What is wrong with the caption of `w`, if anything.
inline QString CaptionFault(const QWidget* w) {
  const QFontMetrics fm = w->fontMetrics();
  const QStyle* style = w->style();
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    const QString text = label->text();
    if (text.isEmpty() || label->pixmap().isNull() == false || Elided(text)) return {};
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    if (label->wordWrap() || Qt::mightBeRichText(text)) {
      // A wrapped or rich text needs the height its width gives it.
      if (label->hasHeightForWidth() && label->heightForWidth(label->width()) > label->height()) {
        return QStringLiteral("needs %1 px of height, has %2")
            .arg(label->heightForWidth(label->width()))
            .arg(label->height());
      }
      return {};
    }
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    if (TextWidth(fm, text) > room.width()) {
      return QStringLiteral("text needs %1 px, has %2").arg(TextWidth(fm, text)).arg(room.width());
    }
    // A line's height counts a pixel under the lowest descender: one short
    // clips nothing.
    if ((fm.height() - 1) * lines > room.height()) {
      return QStringLiteral("text needs %1 px of height, has %2").arg(fm.height() * lines).arg(room.height());
    }
    return {};
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    const QString text = Shown(button->text());
    if (text.isEmpty() || Elided(text)) return {};
    if (auto* tool = qobject_cast<const QToolButton*>(w);
        tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
      return {};  // a tool bar's button shows its icon only
    }
    int room = button->width();
    if (qobject_cast<const QCheckBox*>(w) != nullptr) {
      room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    } else if (qobject_cast<const QRadioButton*>(w) != nullptr) {
      room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
              style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    } else {
      // The style's margin (both sides) and frame.
      room -= style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
              2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
      if (!button->icon().isNull()) room -= button->iconSize().width() + 4;
    }
    if (TextWidth(fm, text) > room)
      return QStringLiteral("text needs %1 px, has %2").arg(TextWidth(fm, text)).arg(room);
    if (fm.height() - 1 > button->height()) {
      return QStringLiteral("text needs %1 px of height, has %2").arg(fm.height()).arg(button->height());
    }
    return {};
  }
  if (auto* group = qobject_cast<const QGroupBox*>(w)) {
    const QString text = Shown(group->title());
    if (text.isEmpty()) return {};
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (group->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    if (label.right() >= group->width()) {
      return QStringLiteral("title ends at %1 px, box is %2 wide").arg(label.right() + 1).arg(group->width());
    }
  }
  return {};
}

// Every fault under `root` (a window), one line each.
inline QStringList LayoutFaults(const QWidget* root) {
  QStringList faults;
  const auto visible = [root](const QWidget* w) {
    return !w->isWindow() && w->isVisibleTo(root) && w->width() > 1 && w->height() > 1;
  };
  std::vector<const QWidget*> containers{root};
  while (!containers.empty()) {
    const QWidget* parent = containers.back();
    containers.pop_back();
    std::vector<const QWidget*> kids;
    const QWidget* inside = parent;
    if (auto* scroll = qobject_cast<const QScrollArea*>(parent)) {
      if (scroll->widget() == nullptr) continue;
      inside = scroll->widget();
      containers.push_back(inside);
      continue;
    }
    for (const QObject* child : inside->children()) {
      const auto* w = qobject_cast<const QWidget*>(child);
      if (w != nullptr && visible(w)) kids.push_back(w);
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const QWidget* a = kids[i];
      if (const QString fault = CaptionFault(a); !fault.isEmpty())
        faults << Describe(a) + QStringLiteral(": ") + fault;
      // A main window's own parts (menu bar, central widget, status bar) are
      // placed by it; a scroll area's viewport may be smaller than its widget.
      if (!inside->rect().contains(a->geometry()) && qobject_cast<const QMainWindow*>(inside) == nullptr) {
        faults << Describe(a) + QStringLiteral(" sticks out of ") + Describe(inside);
      }
      for (std::size_t j = i + 1; j < kids.size(); ++j) {
        if (a->geometry().intersects(kids[j]->geometry())) {
          faults << Describe(a) + QStringLiteral(" overlaps ") + Describe(kids[j]);
        }
      }
      if (IsContainer(a)) containers.push_back(a);
    }
  }
  return faults;
}

}  // namespace brenvo::test
