// The view at any window size: the form's controls keep their places, the
// buffer list (with its scroll bar and the configuration frame that shares
// its place) takes the extra width and height, and what sits under the list
// moves down with it. The list then shows more rows.
#include <QGroupBox>
#include <QResizeEvent>
#include <QScrollBar>

#include "gui/buffers/hex_list_ctrl.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"

namespace brenvo::gui {

namespace {

// The list's place in the form: left of it is the chip column, under it
// the configuration and protection panels.
constexpr int kListLeft = 300;
constexpr int kListBottom = 361;
// Panels starting right of this keep to the right edge.
constexpr int kRightColumn = 700;

}  // namespace

QRect CTavoloView::FormRect(const QRect& design) const { return gui::FormRect(design, form_scale_); }

QSize CTavoloView::FormSize() const { return FormRect(QRect(QPoint(0, 0), kFormSize)).size(); }

void CTavoloView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (form_rects_.isEmpty()) {
    // The first layout is at the form's size (BuildControls placed
    // everything there); controls added later take their place as placed.
    for (QObject* child : children()) {
      if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && !w->isWindow())
        form_rects_.insert(w, w->geometry());
    }
  }
  const int dw = std::max(0, width() - FormSize().width());
  const int dh = std::max(0, height() - FormSize().height());
  const int list_left = FormRect(QRect(kListLeft, 0, 1, 1)).left();
  const int list_bottom = FormRect(QRect(0, kListBottom, 1, 1)).top();
  const int right_column = FormRect(QRect(kRightColumn, 0, 1, 1)).left();
  for (auto it = form_rects_.cbegin(); it != form_rects_.cend(); ++it) {
    QWidget* w = it.key();
    QRect r = it.value();
    if (r.left() < list_left) continue;  // the chip column stays as it is
    if (w == list_ || w == static_cast<QWidget*>(config_frame_)) {
      r.setSize(r.size() + QSize(dw, dh));
    } else if (w == static_cast<QWidget*>(scroll_)) {
      r.translate(dw, 0);
      r.setHeight(r.height() + dh);
    } else if (r.top() > list_bottom) {
      r.translate(r.left() >= right_column ? dw : 0, dh);
      // A full-width line under the panels (the protected-project notice) widens.
      if (r.width() > right_column - list_left) r.setWidth(r.width() + dw);
    } else if (r.bottom() < list_->y()) {
      r.setWidth(r.width() + dw);  // the area radios' group
    }
    w->setGeometry(r);
  }
  // More rows may now be shown: the scroll range and the top row follow.
  SetScrollRange();
  ScrollBufferRows(0);
  FillRows();
}

}  // namespace brenvo::gui
