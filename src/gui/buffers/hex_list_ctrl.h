// The buffer list of the main view as a display: sixteen rows of the active
// area in the byte, word or bit layout, drawn on demand from a cell provider,
// so the cost of a repaint does not depend on the size of the area. Scrolling
// belongs to the view (its own scroll bar); the wheel is passed up to it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace brenvo::gui {

struct BufferCell {
  std::uint8_t value = 0xFF;
  std::uint8_t mark = 0;  // bit 0 changed (red), bit 1 selected (grey)
};

// Byte `index` of the shown area; nullopt at and beyond the area's end.
using CellProvider = std::function<std::optional<BufferCell>(std::uint32_t index)>;

class CHexListCtrl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kVisibleRows = 16;

  explicit CHexListCtrl(QWidget* parent = nullptr);

  // 0 bytes, 1 words, 2 bits; the columns follow.
  void SetDisplayUnit(int unit);
  int DisplayUnit() const { return unit_; }
  void SetProvider(CellProvider provider);
  void SetTopRow(std::uint32_t row);
  std::uint32_t TopRow() const { return top_row_; }

  int ColumnCount() const;
  QString ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  int RowHeight() const;
  int HeaderHeight() const;
  // The text of one visible row's column, as drawn.
  QString CellText(int row, int column) const;

  static const QColor kAddressColour;
  static const QColor kChangedColour;
  static const QColor kSelectedColour;

 Q_SIGNALS:
  // Rows to scroll by, negative upwards.
  void WheelRows(int rows);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int CellsPerRow() const;
  int ColumnLeft(int column) const;
  std::optional<BufferCell> Byte(std::uint32_t index) const;

  int unit_ = 0;
  std::uint32_t top_row_ = 0;
  CellProvider provider_;
  int wheel_remainder_ = 0;
};

}  // namespace brenvo::gui
