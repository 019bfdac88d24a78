#include "gui/buffers/hex_list_ctrl.h"

#include <QFontDatabase>
#include <QPainter>
#include <QWheelEvent>

namespace brenvo::gui {

const QColor CHexListCtrl::kAddressColour{0, 128, 255};
const QColor CHexListCtrl::kChangedColour{255, 0, 0};
const QColor CHexListCtrl::kSelectedColour{208, 208, 208};

namespace {

constexpr int kUnitWords = 1;
constexpr int kUnitBits = 2;

char Printable(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

}  // namespace

CHexListCtrl::CHexListCtrl(QWidget* parent) : QWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void CHexListCtrl::SetDisplayUnit(int unit) {
  unit_ = (unit == kUnitWords || unit == kUnitBits) ? unit : 0;
  update();
}

void CHexListCtrl::SetProvider(CellProvider provider) {
  provider_ = std::move(provider);
  update();
}

void CHexListCtrl::SetTopRow(std::uint32_t row) {
  top_row_ = row;
  update();
}

int CHexListCtrl::CellsPerRow() const { return unit_ == kUnitWords ? 8 : unit_ == kUnitBits ? 32 : 16; }

int CHexListCtrl::ColumnCount() const { return CellsPerRow() + 2; }

QString CHexListCtrl::ColumnCaption(int column) const {
  if (column == 0) return QStringLiteral(" Address");
  if (column == ColumnCount() - 1) return QStringLiteral("ASCII");
  const int cell = column - 1;
  if (unit_ == kUnitBits) return QStringLiteral("-");
  if (unit_ == kUnitWords) return QStringLiteral("%1/%2").arg(cell, 0, 16).arg(cell + 8, 0, 16).toUpper();
  return QString::number(cell, 16).toUpper();
}

int CHexListCtrl::ColumnWidth(int column) const {
  const bool bits = unit_ == kUnitBits;
  if (column == 0) return bits ? 70 : 80;
  if (column == ColumnCount() - 1) return bits ? 165 : 155;
  return unit_ == kUnitWords ? 60 : bits ? 15 : 30;
}

int CHexListCtrl::ColumnLeft(int column) const {
  int x = 0;
  for (int c = 0; c < column; ++c) x += ColumnWidth(c);
  return x;
}

int CHexListCtrl::RowHeight() const { return std::max(1, (height() - 15) / kVisibleRows); }
int CHexListCtrl::HeaderHeight() const { return height() - kVisibleRows * RowHeight(); }

std::optional<BufferCell> CHexListCtrl::Byte(std::uint32_t index) const {
  if (!provider_) return std::nullopt;
  return provider_(index);
}

QString CHexListCtrl::CellText(int row, int column) const {
  const std::uint64_t area_row = std::uint64_t{top_row_} + static_cast<std::uint64_t>(row);
  const std::uint64_t first_cell = area_row * static_cast<std::uint64_t>(CellsPerRow());
  if (first_cell > 0xFFFFFFFFu) return {};
  const auto first = static_cast<std::uint32_t>(first_cell);
  const std::uint32_t first_byte = unit_ == kUnitWords ? first * 2 : first;
  if (!Byte(first_byte)) return {};  // the row lies beyond the area
  if (column == 0) {
    return unit_ == kUnitBits ? QString::asprintf("%.6u:", first) : QString::asprintf("%.6X:", first);
  }
  if (column == ColumnCount() - 1) {
    QString text;
    for (int c = 0; c < CellsPerRow(); ++c) {
      const std::uint32_t cell = first + static_cast<std::uint32_t>(c);
      if (unit_ == kUnitWords) {
        const auto low = Byte(cell * 2);
        const auto high = Byte(cell * 2 + 1);
        if (!low) break;
        text += QChar(Printable(high ? high->value : 0));
        text += QChar(Printable(low->value));
      } else {
        const auto b = Byte(cell);
        if (!b) break;
        text += QChar(Printable(b->value));
      }
    }
    return text;
  }
  const std::uint32_t cell = first + static_cast<std::uint32_t>(column - 1);
  if (unit_ == kUnitWords) {
    const auto low = Byte(cell * 2);
    if (!low) return {};
    const auto high = Byte(cell * 2 + 1);
    return QString::asprintf("%.2X%.2X", high ? high->value : 0, low->value);
  }
  const auto b = Byte(cell);
  if (!b) return {};
  return unit_ == kUnitBits ? QString::number(b->value & 1) : QString::asprintf("%.2X", b->value);
}

void CHexListCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int header = HeaderHeight();
  const int row_height = RowHeight();
  const int columns = ColumnCount();
  const QColor grid(192, 192, 192);

  painter.fillRect(QRect(0, 0, width(), header), palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::ButtonText));
  for (int c = 0; c < columns; ++c) {
    const QRect r(ColumnLeft(c), 0, ColumnWidth(c), header);
    painter.drawText(r, Qt::AlignCenter, ColumnCaption(c));
    painter.setPen(grid);
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.setPen(palette().color(QPalette::ButtonText));
  }

  const int ascii = columns - 1;
  const int char_pitch = unit_ == kUnitBits ? 5 : 9;
  for (int row = 0; row < kVisibleRows; ++row) {
    const int y = header + row * row_height;
    const std::uint64_t first_cell = (std::uint64_t{top_row_} + static_cast<std::uint64_t>(row)) *
                                     static_cast<std::uint64_t>(CellsPerRow());
    for (int c = 0; c < columns; ++c) {
      const QRect r(ColumnLeft(c), y, ColumnWidth(c), row_height);
      const QString text = CellText(row, c);
      if (c == 0) {
        painter.setPen(kAddressColour);
        painter.drawText(r, Qt::AlignCenter, text);
      } else if (c == ascii) {
        // One character at a time so each can carry its own mark colours.
        for (int i = 0; i < text.size(); ++i) {
          std::uint8_t mark = 0;
          const std::uint64_t byte_index =
              unit_ == kUnitWords ? first_cell * 2 + static_cast<std::uint64_t>(i ^ 1)
                                  : first_cell + static_cast<std::uint64_t>(i);
          if (byte_index <= 0xFFFFFFFFu) {
            if (auto b = Byte(static_cast<std::uint32_t>(byte_index))) mark = b->mark;
          }
          const bool red = unit_ == kUnitWords ? mark == 1 : (mark & 1) != 0;
          const bool grey = unit_ == kUnitWords ? mark == 2 : (mark & 2) != 0;
          const QRect cr(r.left() + 5 + i * char_pitch, y, char_pitch, row_height);
          if (grey) painter.fillRect(cr, kSelectedColour);
          painter.setPen(red ? kChangedColour : kAddressColour);
          painter.drawText(cr, Qt::AlignCenter, QString(text[i]));
        }
      } else if (!text.isEmpty()) {
        const std::uint64_t cell = first_cell + static_cast<std::uint64_t>(c - 1);
        std::uint8_t mark = 0;
        if (unit_ == kUnitWords) {
          for (std::uint64_t b = cell * 2; b <= cell * 2 + 1; ++b) {
            if (b <= 0xFFFFFFFFu) {
              if (auto cellv = Byte(static_cast<std::uint32_t>(b))) mark |= cellv->mark;
            }
          }
        } else if (auto cellv = Byte(static_cast<std::uint32_t>(cell))) {
          mark = cellv->mark;
        }
        const QRect inner = r.adjusted(1, 1, 0, 0);
        if (mark & 2) painter.fillRect(inner, kSelectedColour);
        painter.setPen((mark & 1) ? kChangedColour : Qt::black);
        painter.drawText(r.adjusted(5, 0, -1, 0), Qt::AlignCenter, text);
      }
      painter.setPen(grid);
      painter.drawLine(r.topRight(), r.bottomRight());
    }
    painter.setPen(grid);
    painter.drawLine(0, y + row_height - 1, width(), y + row_height - 1);
  }
}

void CHexListCtrl::wheelEvent(QWheelEvent* event) {
  // One notch (120) scrolls three rows, as list controls usually do.
  wheel_remainder_ += event->angleDelta().y();
  const int notches = wheel_remainder_ / 120;
  wheel_remainder_ -= notches * 120;
  if (notches != 0) Q_EMIT WheelRows(-notches * 3);
  event->accept();
}

}  // namespace brenvo::gui
