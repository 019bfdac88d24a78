#include "gui/operations/zif_position_view.h"

#include <QPainter>
#include <algorithm>

namespace brenvo::gui {

namespace {

const QColor kSocketColor(40, 90, 40);
const QColor kCellColor(200, 200, 200);
const QColor kChipColor(30, 30, 30);
const QColor kAdapterColor(0, 110, 60);
const QColor kPinColor(220, 180, 60);
const QColor kLabelColor(255, 255, 255);

// The pin cell of row `row` (0 at the top) on the left or right column.
QRect Cell(const QRect& socket, int row, bool right) {
  const int x = right ? socket.right() - 12 : socket.left() + 3;
  return QRect(x, socket.top() + 3 + row * kPinPitch, 10, 7);
}

// A chip body covering the top `rows` rows of both columns.
QRect BodyOverRows(const QRect& socket, int rows, int inset) {
  return QRect(socket.left() + inset, socket.top() + 1, socket.width() - 2 * inset, rows * kPinPitch + 2);
}

void FillPins(QPainter& p, const QRect& socket, int rows) {
  p.setBrush(kPinColor);
  p.setPen(Qt::NoPen);
  for (int row = 0; row < rows; ++row) {
    p.drawRect(Cell(socket, row, false));
    p.drawRect(Cell(socket, row, true));
  }
}

void Label(QPainter& p, const QRect& rect, const QString& text, int pixel_size = 10) {
  QFont font("Arial");
  font.setPixelSize(pixel_size);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kLabelColor);
  p.drawText(rect, Qt::AlignCenter, text);
}

void Dip(QPainter& p, const QRect& socket, int per_side) {
  const int rows = std::clamp(per_side, 1, 20);
  FillPins(p, socket, rows);
  const QRect body = BodyOverRows(socket, rows, 14);
  p.setBrush(kChipColor);
  p.setPen(Qt::NoPen);
  p.drawRect(body);
  // Notch at the top edge and the pin-1 dot.
  p.setBrush(kCellColor);
  p.drawPie(QRect(body.center().x() - 6, body.top() - 6, 12, 12), 180 * 16, 180 * 16);
  p.drawEllipse(QRect(body.left() + 4, body.top() + 5, 5, 5));
}

void Adapter(QPainter& p, const QRect& socket, int rows, std::initializer_list<QString> labels) {
  FillPins(p, socket, rows);
  const QRect board = BodyOverRows(socket, rows, 1).adjusted(-6, -2, 6, 2);
  p.setBrush(kAdapterColor);
  p.setPen(Qt::NoPen);
  p.drawRect(board);
  const int line = 14;
  int y = board.top() + std::max(4, (board.height() - static_cast<int>(labels.size()) * line) / 2);
  for (const QString& text : labels) {
    Label(p, QRect(board.left(), y, board.width(), line), text);
    y += line;
  }
}

void PinOneMark(QPainter& p, const QRect& socket) {
  QFont font("Arial");
  font.setPixelSize(9);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(socket.left() - 16, socket.top() + 1, 15, 10), Qt::AlignRight | Qt::AlignVCenter, "1#");
}

}  // namespace

QRect SocketRect(QSize box) {
  const int x = std::max(10, (box.width() - kSocketWidth) / 2);
  const int y = std::max(10, (box.height() - kSocketHeight) / 2);
  return QRect(x, y, kSocketWidth, kSocketHeight);
}

void PaintZifPosition(QPainter& p, QSize box, std::uint32_t package) {
  const QRect socket = SocketRect(box);
  p.save();
  // The lever stands above the top edge on the right.
  p.setPen(QPen(kSocketColor, 3));
  p.drawLine(socket.right() - 8, socket.top(), socket.right() - 8, socket.top() - 22);
  p.setBrush(kSocketColor);
  p.drawEllipse(QPoint(socket.right() - 8, socket.top() - 24), 4, 4);
  p.setPen(QPen(kSocketColor, 2));
  p.setBrush(QColor(235, 235, 225));
  p.drawRect(socket);
  p.setPen(Qt::NoPen);
  p.setBrush(kCellColor);
  for (int row = 0; row < 20; ++row) {
    p.drawRect(Cell(socket, row, false));
    p.drawRect(Cell(socket, row, true));
  }
  const std::uint32_t t = package >> 24;
  if (t == 0) {
    Dip(p, socket, 4);
  } else if (t <= 126) {
    Dip(p, socket, static_cast<int>(t / 2));
  } else if (t <= 252) {
    const int u = static_cast<int>((package >> 25) & 0x3F);
    if (u >= 7) {
      Adapter(p, socket, std::min(u, 20), {QString("SO-DIP%1").arg(2 * u)});
    } else {
      Adapter(p, socket, std::clamp(u, 1, 20), {});
    }
    PinOneMark(p, socket);
  } else if (t == 253) {
    Adapter(p, socket, 20, {"PLCC44", "DIP40", "MCS51"});
    PinOneMark(p, socket);
  } else if (t == 255) {
    Adapter(p, socket, 16, {"PLCC32", "DIP32"});
    PinOneMark(p, socket);
  }
  p.restore();
}

void CZifPositionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  PaintZifPosition(painter, size(), package_);
}

}  // namespace brenvo::gui
