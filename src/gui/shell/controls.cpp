#include "gui/shell/controls.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

// Resources compiled into a static library are registered by hand.
static void InitBrenvoResources() { Q_INIT_RESOURCE(brenvo); }

namespace brenvo::gui {

void EnsureResources() {
  static const bool done = [] {
    InitBrenvoResources();
    return true;
  }();
  (void)done;
}

double FormScale(const QFont& font) { return std::max(1.0, QFontInfo(font).pixelSize() / 12.0); }

QRect FormRect(const QRect& design, double scale) {
  const auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  return QRect(QPoint(at(design.left()), at(design.top())),
               QPoint(at(design.left() + design.width()) - 1, at(design.top() + design.height()) - 1));
}

void SetFormGeometry(QWidget* widget, int x, int y, int w, int h) {
  widget->setGeometry(FormRect(QRect(x, y, w, h), FormScale(widget->font())));
}

void SetFormFixedSize(QWidget* form, int w, int h) {
  form->setFixedSize(FormRect(QRect(0, 0, w, h), FormScale(form->font())).size());
}

int ControlId(const QObject* object) {
  const QVariant v = object->property(kControlIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

int CommandId(const QAction* action) {
  const QVariant v = action->property(kCommandIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

QWidget* FindControl(const QWidget* root, int id) {
  if (ControlId(root) == id) return const_cast<QWidget*>(root);
  const auto children = root->findChildren<QWidget*>();
  for (QWidget* child : children) {
    if (ControlId(child) == id) return child;
  }
  return nullptr;
}

bool SetCaption(QWidget* widget, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (widget->isWindow()) {
    widget->setWindowTitle(text);
  } else {
    return false;
  }
  return true;
}

int ApplyCaptionTable(QWidget* root, std::span<const CaptionRow> rows, std::int32_t language_flag) {
  return ApplyCaptions(rows, language_flag, [root](int id, const char* text) {
    QWidget* widget = FindControl(root, id);
    return widget != nullptr && SetCaption(widget, Qs(text));
  });
}

}  // namespace brenvo::gui
