#include "gui/diagrams/connection_drawing.h"

#include <QPainter>
#include <QPolygon>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace brenvo::gui {

namespace {

const QColor kSocketPen(100, 100, 100);
const QColor kContactPen(80, 80, 190);
const QColor kPinPen(120, 120, 120);
const QColor kDipBodyPen(150, 150, 150);
const QColor kDipBody(110, 110, 110);
const QColor kDot(190, 190, 190);
const QColor kBoardPen(90, 90, 90);
const QColor kBoard(124, 205, 124);
const QColor kBoardPinPen(240, 230, 140);
const QColor kSopBody(80, 80, 80);
const QColor kPlccDotPen(210, 210, 210);
const QColor kPlccDot(160, 160, 160);
const QColor kPlccLine(130, 130, 130);
const QColor kText(250, 250, 250);

// Solid pens with round ends and joins, as a thick line of the original
// drawing looks.
QPen Pen(const QColor& colour, int width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The box of an ellipse or rectangle given by its left, top, right and bottom
// edges, the right and bottom ones excluded.
QRect Box(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left - 1, bottom - top - 1);
}

QPolygon Points(std::initializer_list<QPoint> points) { return QPolygon(QList<QPoint>(points)); }

// Text whose top-left corner is at (x, y), on a transparent background.
void TextAt(QPainter& p, int x, int y, const QString& text) {
  p.setPen(kText);
  p.drawText(QRect(x, y, 200, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void Socket(QPainter& p) {
  p.setPen(Pen(kSocketPen, 3));
  p.drawPolyline(Points({{40, 38}, {40, 243}, {130, 243}, {130, 38}, {40, 38}}));
  // The lever above the top edge.
  p.drawPolyline(Points({{43, 38},
                         {43, 33},
                         {46, 33},
                         {48, 30},
                         {48, 20},
                         {46, 17},
                         {40, 17},
                         {38, 20},
                         {38, 30},
                         {40, 33},
                         {43, 33}}));
  p.setPen(Pen(kContactPen, 1));
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 20; ++k) {
    const int y = 43 + 10 * k;
    p.drawRect(Box(48, y, 78, y + 5));
    p.drawRect(Box(93, y, 123, y + 5));
  }
}

void Dip(QPainter& p, int n) {
  p.setPen(Pen(kPinPen, 2));
  for (int i = 0; i < n; ++i) {
    const int y = 46 + 10 * i;
    p.drawLine(59, y, 65, y);
    p.drawLine(111, y, 105, y);
  }
  p.setPen(Pen(kDipBodyPen, 2));
  p.setBrush(kDipBody);
  const int bottom = 10 * n + 38;
  p.drawPolygon(
      Points({{65, 43}, {65, bottom}, {105, bottom}, {105, 43}, {91, 43}, {88, 48}, {82, 48}, {79, 43}}));
  p.setPen(Pen(kDot, 1));
  p.setBrush(kDot);
  p.drawEllipse(Box(69, 49, 77, 57));
}

// The adapter board and the round pins it plugs into the socket with, from
// the top row down while y stays above `end`.
void Board(QPainter& p, int bottom, int end) {
  p.setPen(Pen(kBoardPen, 1));
  p.setBrush(kBoard);
  p.drawPolygon(Points({{53, 41}, {53, bottom}, {119, bottom}, {119, 41}}));
  p.setPen(Pen(kBoardPinPen, 1));
  p.setBrush(kDot);
  for (int y = 43; y < end; y += 10) {
    p.drawEllipse(Box(57, y, 63, y + 6));
    p.drawEllipse(Box(111, y, 117, y + 6));
  }
}

void Sop(QPainter& p, int g) {
  const int m = 5 * g - 15;
  const int t = m / 2 + 38;
  const int u = t + 8;
  Board(p, 10 * g + 40, 43 + 10 * g);
  p.setPen(Pen(kPinPen, 2));
  for (int i = 0; i < g; ++i) {
    const int y = t + 12 + 5 * i;
    p.drawLine(68, y, 74, y);
    p.drawLine(104, y, 98, y);
  }
  p.setBrush(kSopBody);
  p.drawPolygon(Points({{74, u},
                        {74, 5 * g + u + 3},
                        {98, 5 * g + u + 3},
                        {98, u},
                        {90, u},
                        {88, t + 13},
                        {84, t + 13},
                        {82, u}}));
  p.setPen(Pen(kDot, 1));
  p.setBrush(kDot);
  p.drawEllipse(Box(76, u + 3, 80, t + 15));
  if (g < 7) {
    TextAt(p, 25, 41, QStringLiteral("1#"));
  } else {
    TextAt(p, 65, 41, QStringLiteral("1#"));
    TextAt(p, 59, t + 6 * g + 6, QStringLiteral("SO-DIP%1").arg(2 * g));
  }
}

// The PLCC boards differ only by their bottom edge and a 20-pixel shift of
// the chip; PLCC44 also names the 8051 family it serves.
void Plcc(QPainter& p, bool plcc44) {
  const int b = plcc44 ? 200 + 40 : 200;
  const int s = plcc44 ? 20 : 0;
  Board(p, b, b + 3);
  p.setPen(Pen(kDipBodyPen, 4));
  p.setBrush(kDipBody);
  p.drawPolygon(Points({{56, 93 + s}, {56, 153 + s}, {116, 153 + s}, {116, 85 + s}, {62, 85 + s}}));
  p.setPen(Pen(kPlccDotPen, 1));
  p.setBrush(kPlccDot);
  p.drawEllipse(Box(84, 88 + s, 88, 92 + s));
  p.setPen(Pen(kPlccLine, 1));
  p.drawLine(60, 94 + s, 112, 94 + s);
  if (plcc44) {
    TextAt(p, 66, 193, QStringLiteral("PLCC44"));
    TextAt(p, 71, 208, QStringLiteral("DIP40"));
    TextAt(p, 68, 63, QStringLiteral("MCS51"));
  } else {
    TextAt(p, 66, 163, QStringLiteral("PLCC32"));
    TextAt(p, 71, 178, QStringLiteral("DIP32"));
  }
  TextAt(p, 65, 41, QStringLiteral("1#"));
}

}  // namespace

DrawingKind DrawingKindOf(std::uint32_t package) {
  const std::uint32_t kind = package >> 24;
  if (kind <= 126) return DrawingKind::kDip;
  if (kind <= 252) return DrawingKind::kSopAdapter;
  if (kind == 253) return DrawingKind::kPlcc44Adapter;
  if (kind == 254) return DrawingKind::kEmptySocket;
  return DrawingKind::kPlcc32Adapter;
}

int PinsPerSide(std::uint32_t package) {
  const int kind = static_cast<int>(package >> 24);
  switch (DrawingKindOf(package)) {
    case DrawingKind::kDip:
      return kind == 0 ? 4 : kind / 2;
    case DrawingKind::kSopAdapter:
      return (kind / 2) % 64;
    default:
      return 0;
  }
}

QFont ConnectionFont() {
  QFont font;
  // Liberation Sans has Arial's metrics, so the labels fit the boards as
  // drawn; DejaVu Sans (wider) only where neither is installed.
  font.setFamilies(
      {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(14);
  font.setBold(true);
  font.setItalic(true);
  return font;
}

void PaintConnectionDrawing(QPainter& p, std::uint32_t package, const QFont& font) {
  p.save();
  p.setFont(font);
  p.setBackgroundMode(Qt::TransparentMode);
  Socket(p);
  switch (DrawingKindOf(package)) {
    case DrawingKind::kDip:
      Dip(p, PinsPerSide(package));
      break;
    case DrawingKind::kSopAdapter:
      Sop(p, PinsPerSide(package));
      break;
    case DrawingKind::kPlcc44Adapter:
      Plcc(p, true);
      break;
    case DrawingKind::kPlcc32Adapter:
      Plcc(p, false);
      break;
    case DrawingKind::kEmptySocket:
      break;
  }
  p.restore();
}

}  // namespace brenvo::gui
