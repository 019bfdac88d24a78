// The buffer list of the main view: sixteen rows of the active area in the
// byte, word or bit layout, drawn on demand from a cell provider, so the cost
// of a repaint does not depend on the size of the area. Scrolling belongs to
// the view (its own scroll bar); the wheel and the editors' moves past the
// first or last visible row are passed up to it.
//
// Once attached to a workbench the list is also the hex editor: a click
// opens CHexCellEdit over a cell or CCharCellEdit over a character, dragging
// selects a block, and it copies and pastes blocks through the clipboard.
// The cursor and the block live in Workbench::hex_editor, where the edit
// dialogs find them.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QShortcut;

namespace brenvo {
struct Workbench;
class Notifier;
}  // namespace brenvo

namespace brenvo::gui {

class CHexCellEdit;
class CCharCellEdit;
enum class CellMove;

// What the view does on a buffer command: blank every area, blank the shown
// one, scroll to an address, or only redraw. Each also recomputes the sum.
enum class BufferViewCommand : int { kClearAll, kClearShown, kShowAddress, kRedraw };

struct BufferCell {
  std::uint8_t value = 0xFF;
  std::uint8_t mark = 0;  // bit 0 changed (red), bit 1 selected (grey)
};

// Byte `index` of the shown area; nullopt at and beyond the area's end.
using CellProvider = std::function<std::optional<BufferCell>(std::uint32_t index)>;

// Byte `index` of an area of the workbench's buffers with its mark.
CellProvider BufferCellProvider(const Workbench& workbench, int area);

class CHexListCtrl : public QWidget {
  Q_OBJECT

 public:
  // The rows of the form's list; a taller list shows more (VisibleRows).
  static constexpr int kVisibleRows = 16;
  static constexpr int kRowPitch = 18;

  explicit CHexListCtrl(QWidget* parent = nullptr);

  // 0 bytes, 1 words, 2 bits; the columns follow.
  void SetDisplayUnit(int unit);
  // The list's own Ctrl+C/V/F/G/B and F3; a window whose actions carry the
  // same keys turns them off (two owners of a key would make it ambiguous).
  void SetOwnShortcutsEnabled(bool enabled);
  int DisplayUnit() const { return unit_; }
  void SetProvider(CellProvider provider);
  void SetTopRow(std::uint32_t row);
  std::uint32_t TopRow() const { return top_row_; }

  int ColumnCount() const;
  QString ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  int VisibleRows() const;
  int RowHeight() const;
  int HeaderHeight() const;
  // The text of one visible row's column, as drawn.
  QString CellText(int row, int column) const;
  // Where a visible row's column is drawn, and one character of the
  // character column.
  QRect CellRect(int row, int column) const;
  QRect CharacterRect(int row, int character) const;

  // Editing writes these buffers and tells this user; without them the list
  // only displays.
  void Attach(Workbench& workbench, Notifier& notifier);
  // The ActiveArea shown; the editors follow its layout.
  void SetArea(int area);
  int Area() const { return area_; }

  // The clipboard commands (refused, with the message, under a protected
  // project): copy the selected block, paste at CurrentAddress.
  void Copy();
  void Paste();
  // The context menu with its items enabled for the chip and the block; the
  // list owns it and builds it anew for every opening.
  QMenu* BuildContextMenu();
  void HideEditors();
  // nullptr until the first cell is opened.
  CHexCellEdit* HexCellEditor() const { return hex_edit_; }
  CCharCellEdit* CharCellEditor() const { return char_edit_; }

  static const QColor kAddressColour;
  static const QColor kChangedColour;
  static const QColor kSelectedColour;

 Q_SIGNALS:
  // Rows to scroll by, negative upwards: the wheel, and an editor moving
  // past the first or last visible row.
  void WheelRows(int rows);
  void ScrollRows(int rows);
  // A cell was opened (or a click fell beyond the area's end).
  void CurrentAddressChanged(std::uint32_t address);
  // A typed cell changed BufferSum.
  void BufferSumChanged();
  // After a paste: 128 position on `address` and refill, 129 refill.
  void BufferCommandRequested(BufferViewCommand command, std::uint32_t address);
  // A context-menu item or a shortcut: the view's OnCommand runs it.
  void CommandTriggered(int command_id);
  // A block was selected by dragging, or a click ended it (Copy's enabling).
  void BlockSelectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Hit {
    int row = 0;
    int column = 0;  // 0 the address, 1.. the cells, the last the characters
  };

  int CellsPerRow() const;
  int ColumnLeft(int column) const;
  std::optional<BufferCell> Byte(std::uint32_t index) const;
  std::optional<Hit> HitTest(QPoint point) const;
  bool RowExists(int row) const;
  std::uint64_t CellIndex(int row, int column) const;
  bool Editable() const;
  void EnsureEditors();
  void OpenAt(QPoint point);
  void OpenCell(int row, int column, bool clear_selection);
  void OpenCharacter(int row, int character, bool clear_selection);
  void ClearSelection();
  void SetCurrentAddress(std::uint32_t address);
  void BeyondTheEnd();
  void MoveCell(CellMove move);
  // The area row and column (from 1; a cell spans `columns_per_cell`
  // columns) that a page or jump move reaches, kept inside the area.
  void JumpTo(CellMove move, int columns_per_cell, std::int64_t* row, int* column) const;
  void MoveCharacter(CellMove move);
  // Scrolls through the view until area row `row` is visible; its visible
  // row afterwards (outside 0..15 when the view could not scroll).
  std::int64_t BringIntoView(std::int64_t row);
  void ScrollBy(int rows, bool wheel);
  void OnCellTyped(const QString& text);
  void OnCharacterTyped(std::uint8_t code);

  int unit_ = 0;
  std::uint32_t top_row_ = 0;
  CellProvider provider_;
  int wheel_remainder_ = 0;

  Workbench* workbench_ = nullptr;
  Notifier* notifier_ = nullptr;
  int area_ = 0;
  CHexCellEdit* hex_edit_ = nullptr;
  CCharCellEdit* char_edit_ = nullptr;
  QMenu* menu_ = nullptr;
  int cursor_row_ = 0;
  int cursor_column_ = 1;
  int cursor_char_ = 0;
  // Set while the list itself scrolls the view: the editors stay open.
  bool scrolling_ = false;
  bool left_down_ = false;
  bool dragging_ = false;
  QPoint press_point_;
  std::vector<QShortcut*> own_shortcuts_;
};

}  // namespace brenvo::gui
