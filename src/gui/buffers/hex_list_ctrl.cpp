#include "gui/buffers/hex_list_ctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QWheelEvent>
#include <new>

#include "core/buffers/buffers.h"
#include "core/buffers/cell_edit.h"
#include "core/common/notifier.h"
#include "core/projects/protected_project.h"
#include "core/shell/command_ids.h"
#include "core/workbench.h"
#include "gui/buffers/hex_cell_edit.h"
#include "gui/shell/controls.h"

namespace brenvo::gui {

const QColor CHexListCtrl::kAddressColour{0, 128, 255};
const QColor CHexListCtrl::kChangedColour{255, 0, 0};
const QColor CHexListCtrl::kSelectedColour{208, 208, 208};

namespace {

constexpr int kUnitWords = 1;
constexpr int kUnitBits = 2;

char Printable(std::uint8_t byte) { return PrintableCharacter(byte); }

constexpr int kCharacterPitch = 9;
constexpr int kCharacterInset = 5;

// The context menu: the first popup of menu 158.
struct MenuItem {
  int id;  // 0: separator
  Bilingual text;
};
constexpr MenuItem kContextMenu[] = {
    {cmd::kCopy, {"复制\tCtrl+C", "Copy\tCtrl+C"}},
    {cmd::kPaste, {"粘贴(&V)\tCtrl+V", "Paste(&V)\tCtrl+V"}},
    {cmd::kSaveBlockText, {"块另存为文本(&T)...", "Save Block as Text(&T)..."}},
    {cmd::kDefineBlock, {"定义块 \tCtrl+B", "Define Block \tCtrl+B"}},
    {0, {"", ""}},
    {cmd::kEditorFillBlock, {"填充块(&F)", "Fill Block(&F)"}},
    {cmd::kEditorClearCurrentBuffer, {"清除当前缓冲区(&C)", "Clear current buffer(&C)"}},
    {cmd::kClearAllBuffers, {"清除全部缓冲区(&A)", "Clear all buffers(&A)"}},
    {0, {"", ""}},
    {cmd::kFind, {"查找(&D)...\tCtrl+F", "Find(&D)...\tCtrl+F"}},
    {cmd::kFindNext, {"查找下一个(&N)\tF3", "Find Next(&N)\tF3"}},
    {cmd::kGoTo, {"转到地址(&G)...\tCtrl+G", "Go to Address(&G)...\tCtrl+G"}},
};

// Commands a programmable-logic chip's fuse map cannot take.
bool NeedsByteData(int id) {
  switch (id) {
    case cmd::kCopy:
    case cmd::kPaste:
    case cmd::kSaveBlockText:
    case cmd::kDefineBlock:
    case cmd::kFind:
    case cmd::kFindNext:
    case cmd::kGoTo: return true;
    default: return false;
  }
}

}  // namespace

CellProvider BufferCellProvider(const Workbench& workbench, int area) {
  // The area is looked up at every call, never kept: a chip change frees and
  // re-allocates the code buffer, and the list may paint in between (a
  // message box of the chip change runs the event loop) before it is handed
  // a new provider. The list only reads; AreaBuffer's pointers are the same
  // either way.
  return [&workbench, area](std::uint32_t index) -> std::optional<BufferCell> {
    const AreaView view = AreaBuffer(const_cast<Workbench&>(workbench), area);
    if (view.data == nullptr || index >= view.length) return std::nullopt;
    return BufferCell{view.data[index], view.marks != nullptr ? view.marks[index] : std::uint8_t{0}};
  };
}

CHexListCtrl::CHexListCtrl(QWidget* parent) : QWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setFocusPolicy(Qt::StrongFocus);

  const struct {
    QKeySequence keys;
    int id;
  } shortcuts[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_C), cmd::kCopy},  {QKeySequence(Qt::CTRL | Qt::Key_V), cmd::kPaste},
      {QKeySequence(Qt::CTRL | Qt::Key_F), cmd::kFind},  {QKeySequence(Qt::Key_F3), cmd::kFindNext},
      {QKeySequence(Qt::CTRL | Qt::Key_G), cmd::kGoTo},  {QKeySequence(Qt::CTRL | Qt::Key_B), cmd::kDefineBlock},
  };
  for (const auto& s : shortcuts) {
    auto* shortcut = new QShortcut(s.keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    own_shortcuts_.push_back(shortcut);
    const int id = s.id;
    connect(shortcut, &QShortcut::activated, this, [this, id] {
      // The keys follow the context menu: a fuse map takes none of the
      // commands that treat it as bytes (a paste would put bytes other than
      // 0 and 1 into fuses).
      if (workbench_ != nullptr && IsPldProtocol(workbench_->chip.protocol) && NeedsByteData(id)) return;
      Q_EMIT CommandTriggered(id);
    });
  }
}

void CHexListCtrl::SetOwnShortcutsEnabled(bool enabled) {
  for (QShortcut* shortcut : own_shortcuts_) shortcut->setEnabled(enabled);
}

void CHexListCtrl::SetDisplayUnit(int unit) {
  HideEditors();
  unit_ = (unit == kUnitWords || unit == kUnitBits) ? unit : 0;
  update();
}

void CHexListCtrl::SetProvider(CellProvider provider) {
  HideEditors();
  provider_ = std::move(provider);
  update();
}

void CHexListCtrl::SetTopRow(std::uint32_t row) {
  // Scrolling from outside (the scroll bar, positioning) leaves no editor
  // over a cell that has moved away.
  if (row != top_row_ && !scrolling_) HideEditors();
  top_row_ = row;
  update();
}

void CHexListCtrl::Attach(Workbench& workbench, Notifier& notifier) {
  workbench_ = &workbench;
  notifier_ = &notifier;
}

void CHexListCtrl::SetArea(int area) {
  HideEditors();
  area_ = area;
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

// Rows are kRowPitch pixels or a little more; a taller list shows more of
// them, never fewer than kVisibleRows.
int CHexListCtrl::VisibleRows() const { return std::max(kVisibleRows, (height() - 15) / kRowPitch); }
int CHexListCtrl::RowHeight() const { return std::max(1, (height() - 15) / VisibleRows()); }
int CHexListCtrl::HeaderHeight() const { return height() - VisibleRows() * RowHeight(); }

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
  for (int row = 0; row < VisibleRows(); ++row) {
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
  event->accept();
  if (workbench_ != nullptr && !Editable()) return;
  // One notch (120) scrolls three rows, as list controls usually do.
  wheel_remainder_ += event->angleDelta().y();
  const int notches = wheel_remainder_ / 120;
  wheel_remainder_ -= notches * 120;
  if (notches == 0) return;
  const std::int64_t cursor_row = std::int64_t{top_row_} + cursor_row_;
  ScrollBy(-notches * 3, true);
  // An open editor stays on its cell, so what is typed next goes to the
  // address the status bar shows; a cell scrolled out of sight closes it.
  const std::int64_t visible = cursor_row - std::int64_t{top_row_};
  const bool shown = visible >= 0 && visible < VisibleRows();
  if (hex_edit_ != nullptr && hex_edit_->isVisible()) {
    if (shown) {
      cursor_row_ = static_cast<int>(visible);
      hex_edit_->setGeometry(CellRect(cursor_row_, cursor_column_).adjusted(1, 1, -1, -1));
    } else {
      HideEditors();
    }
  }
  if (char_edit_ != nullptr && char_edit_->isVisible()) {
    if (shown) {
      cursor_row_ = static_cast<int>(visible);
      char_edit_->setGeometry(CharacterRect(cursor_row_, cursor_char_).adjusted(0, 1, 0, -1));
    } else {
      HideEditors();
    }
  }
}

QRect CHexListCtrl::CellRect(int row, int column) const {
  return {ColumnLeft(column), HeaderHeight() + row * RowHeight(), ColumnWidth(column), RowHeight()};
}

QRect CHexListCtrl::CharacterRect(int row, int character) const {
  const int pitch = unit_ == kUnitBits ? 5 : kCharacterPitch;
  return {ColumnLeft(ColumnCount() - 1) + kCharacterInset + character * pitch, HeaderHeight() + row * RowHeight(),
          pitch, RowHeight()};
}

std::optional<CHexListCtrl::Hit> CHexListCtrl::HitTest(QPoint point) const {
  if (point.y() < HeaderHeight() || point.x() < 0) return std::nullopt;
  const int row = (point.y() - HeaderHeight()) / RowHeight();
  if (row >= VisibleRows()) return std::nullopt;
  for (int c = 0; c < ColumnCount(); ++c) {
    if (point.x() < ColumnLeft(c) + ColumnWidth(c)) return Hit{row, c};
  }
  return std::nullopt;
}

bool CHexListCtrl::RowExists(int row) const { return !CellText(row, 0).isEmpty(); }

std::uint64_t CHexListCtrl::CellIndex(int row, int column) const {
  return (std::uint64_t{top_row_} + static_cast<std::uint64_t>(row)) * static_cast<std::uint64_t>(CellsPerRow()) +
         static_cast<std::uint64_t>(column - 1);
}

bool CHexListCtrl::Editable() const { return workbench_ != nullptr && !ProtectedProjectOpen(*workbench_); }

void CHexListCtrl::EnsureEditors() {
  if (hex_edit_ != nullptr) return;
  hex_edit_ = new CHexCellEdit(this);
  char_edit_ = new CCharCellEdit(this);
  connect(hex_edit_, &CHexCellEdit::TextTyped, this, &CHexListCtrl::OnCellTyped);
  connect(hex_edit_, &CHexCellEdit::MoveRequested, this, &CHexListCtrl::MoveCell);
  connect(char_edit_, &CCharCellEdit::CharacterTyped, this, &CHexListCtrl::OnCharacterTyped);
  connect(char_edit_, &CCharCellEdit::MoveRequested, this, &CHexListCtrl::MoveCharacter);
}

void CHexListCtrl::HideEditors() {
  if (hex_edit_ == nullptr) return;
  // The list keeps the focus an editor had, so its shortcuts still work.
  if (hex_edit_->hasFocus() || char_edit_->hasFocus()) setFocus(Qt::OtherFocusReason);
  hex_edit_->hide();
  char_edit_->hide();
}

void CHexListCtrl::SetCurrentAddress(std::uint32_t address) {
  workbench_->hex_editor.CurrentAddress = address;
  Q_EMIT CurrentAddressChanged(address);
}

void CHexListCtrl::BeyondTheEnd() {
  HideEditors();
  const std::uint32_t limit = AreaLimit(*workbench_, area_);
  SetCurrentAddress(limit == 0 ? 0 : limit - 1);
}

void CHexListCtrl::ClearSelection() {
  ClearSelectionMarks(AreaBuffer(*workbench_, area_));
  update();
}

void CHexListCtrl::OpenAt(QPoint point) {
  const auto hit = HitTest(point);
  if (!hit || hit->column == 0 || !RowExists(hit->row)) return;
  if (hit->column == ColumnCount() - 1) {
    if (unit_ == kUnitBits) return;  // the fuse map's characters are not edited
    const int character =
        std::clamp((point.x() - ColumnLeft(hit->column) - kCharacterInset) / kCharacterPitch, 0, 15);
    OpenCharacter(hit->row, character, true);
  } else {
    OpenCell(hit->row, hit->column, true);
  }
}

// Opening a cell ends any shown block. A click clears the whole area's
// selection marks; the keys that move an open editor do not, since nothing
// can mark a block while an editor holds the focus, and so a keystroke never
// walks a 128 MiB area.
void CHexListCtrl::OpenCell(int row, int column, bool clear_selection) {
  EnsureEditors();
  if (clear_selection) ClearSelection();
  char_edit_->hide();
  cursor_row_ = row;
  cursor_column_ = column;
  const std::uint64_t cell = CellIndex(row, column);
  if (row < 0 || row >= VisibleRows() || cell >= AreaLimit(*workbench_, area_)) {
    BeyondTheEnd();
    return;
  }
  const auto index = static_cast<std::uint32_t>(cell);
  SetCurrentAddress(index);
  const CellLayout layout = LayoutOfArea(*workbench_, area_);
  hex_edit_->Configure(CellDigits(layout), layout == CellLayout::kBits);
  hex_edit_->setGeometry(CellRect(row, column).adjusted(1, 1, -1, -1));
  hex_edit_->Load(QString::fromStdString(brenvo::CellText(*workbench_, area_, index)));
  hex_edit_->show();
  hex_edit_->raise();
  hex_edit_->setFocus(Qt::MouseFocusReason);
}

void CHexListCtrl::OpenCharacter(int row, int character, bool clear_selection) {
  EnsureEditors();
  if (clear_selection) ClearSelection();
  hex_edit_->hide();
  cursor_row_ = row;
  cursor_char_ = character;
  std::uint32_t cell = 0;
  const auto byte =
      row < 0 || row >= VisibleRows()
          ? std::nullopt
          : CharacterByte(*workbench_, area_, top_row_ + static_cast<std::uint32_t>(row), character, &cell);
  if (!byte) {
    BeyondTheEnd();
    return;
  }
  SetCurrentAddress(cell);
  char_edit_->setGeometry(CharacterRect(row, character).adjusted(0, 1, 0, -1));
  char_edit_->Load(QChar(Printable(AreaBuffer(*workbench_, area_).data[*byte])));
  char_edit_->show();
  char_edit_->raise();
  char_edit_->setFocus(Qt::MouseFocusReason);
}

void CHexListCtrl::ScrollBy(int rows, bool wheel) {
  scrolling_ = true;
  if (wheel) {
    Q_EMIT WheelRows(rows);
  } else {
    Q_EMIT ScrollRows(rows);
  }
  scrolling_ = false;
}

std::int64_t CHexListCtrl::BringIntoView(std::int64_t row) {
  const std::int64_t top = top_row_;
  if (row < top) ScrollBy(static_cast<int>(row - top), false);
  if (row >= top + VisibleRows()) ScrollBy(static_cast<int>(row - (top + VisibleRows() - 1)), false);
  return row - std::int64_t{top_row_};
}

void CHexListCtrl::JumpTo(CellMove move, int columns_per_cell, std::int64_t* row, int* column) const {
  const std::uint64_t per_row = static_cast<std::uint64_t>(CellsPerRow());
  const int columns = static_cast<int>(per_row) * columns_per_cell;
  const std::uint64_t last_cell = std::max<std::uint64_t>(AreaLimit(*workbench_, area_), 1) - 1;
  const auto last_row = static_cast<std::int64_t>(last_cell / per_row);
  const int last_column = static_cast<int>(last_cell % per_row + 1) * columns_per_cell;
  switch (move) {
    case CellMove::kPageUp:
      *row = std::max<std::int64_t>(*row - VisibleRows(), 0);
      break;
    case CellMove::kPageDown:
      *row = std::min<std::int64_t>(*row + VisibleRows(), last_row);
      break;
    case CellMove::kRowStart:
      *column = 1;
      break;
    case CellMove::kRowEnd:
      *column = columns;
      break;
    case CellMove::kFirst:
      *row = 0;
      *column = 1;
      break;
    case CellMove::kLast:
      *row = last_row;
      *column = columns;
      break;
    default:
      break;
  }
  // The last row may be short: stay on its last cell.
  if (*row >= last_row) {
    *row = last_row;
    *column = std::min(*column, last_column);
  }
}

void CHexListCtrl::MoveCell(CellMove move) {
  if (!Editable()) return;
  const int cells = CellsPerRow();
  std::int64_t row = std::int64_t{top_row_} + cursor_row_;
  int column = cursor_column_;
  switch (move) {
    case CellMove::kNext:
      if (++column > cells) {
        column = 1;
        ++row;
      }
      break;
    case CellMove::kPrevious:
      if (--column < 1) {
        column = cells;
        --row;
      }
      break;
    case CellMove::kUp: --row; break;
    case CellMove::kDown: ++row; break;
    default: JumpTo(move, 1, &row, &column); break;
  }
  if (row < 0) return;  // nothing above the area's first row
  const std::int64_t visible = BringIntoView(row);
  if (visible < 0 || visible >= VisibleRows()) {
    BeyondTheEnd();
    return;
  }
  OpenCell(static_cast<int>(visible), column, false);
}

void CHexListCtrl::MoveCharacter(CellMove move) {
  if (!Editable()) return;
  std::int64_t row = std::int64_t{top_row_} + cursor_row_;
  int character = cursor_char_;
  switch (move) {
    case CellMove::kNext:
      if (++character > 15) {
        character = 0;
        ++row;
      }
      break;
    case CellMove::kPrevious:
      if (--character < 0) {
        character = 15;
        --row;
      }
      break;
    case CellMove::kUp: --row; break;
    case CellMove::kDown: ++row; break;
    default: {
      // The character column has 16 characters a row whatever the layout.
      int column = character + 1;
      JumpTo(move, std::max(1, 16 / CellsPerRow()), &row, &column);
      character = column - 1;
      break;
    }
  }
  if (row < 0) return;
  const std::int64_t visible = BringIntoView(row);
  if (visible < 0 || visible >= VisibleRows()) {
    BeyondTheEnd();
    return;
  }
  OpenCharacter(static_cast<int>(visible), character, false);
}

void CHexListCtrl::OnCellTyped(const QString& text) {
  if (!Editable()) return;
  const std::uint64_t cell = CellIndex(cursor_row_, cursor_column_);
  if (cell >= AreaLimit(*workbench_, area_)) return;
  const auto index = static_cast<std::uint32_t>(cell);
  const std::string typed = text.toStdString();
  if (typed == brenvo::CellText(*workbench_, area_, index)) return;
  const std::string message = WriteHexCell(*workbench_, area_, index, typed);
  update();
  Q_EMIT BufferSumChanged();
  if (!message.empty()) notifier_->ShowMessage(message);
}

void CHexListCtrl::OnCharacterTyped(std::uint8_t code) {
  if (!Editable()) return;
  const auto byte = CharacterByte(*workbench_, area_, top_row_ + static_cast<std::uint32_t>(cursor_row_), cursor_char_);
  if (!byte) return;
  WriteCharacter(*workbench_, area_, *byte, code);
  update();
  Q_EMIT BufferSumChanged();
  MoveCharacter(CellMove::kNext);
}

void CHexListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  setFocus(Qt::MouseFocusReason);
  if (!Editable()) return;
  if (workbench_->hex_editor.BlockSelected) {
    workbench_->hex_editor.BlockSelected = false;
    Q_EMIT BlockSelectionChanged();
  }
  left_down_ = true;
  dragging_ = false;
  press_point_ = event->position().toPoint();
}

void CHexListCtrl::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!left_down_ || (event->buttons() & Qt::LeftButton) == 0 || !Editable() || unit_ == kUnitBits) return;
  const QPoint point = event->position().toPoint();
  const auto hit = HitTest(point);
  if (!hit || hit->column == 0 || hit->column == ColumnCount() - 1) return;
  // An area without a cell has no block to select (its rows are all blank).
  if (AreaLimit(*workbench_, area_) == 0) return;
  HexEditorState& state = workbench_->hex_editor;
  if (!dragging_) {
    const auto pressed = HitTest(press_point_);
    const bool same_cell = pressed && pressed->row == hit->row && pressed->column == hit->column;
    if (same_cell && (point - press_point_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    HideEditors();
    // The block starts at the cell the button went down on when that is a cell.
    const bool from_press = pressed && pressed->column != 0 && pressed->column != ColumnCount() - 1;
    const Hit anchor = from_press ? *pressed : *hit;
    BeginDragSelection(*workbench_, state, area_, SelectionIndex(*workbench_, area_, CellIndex(anchor.row, anchor.column)));
    Q_EMIT BlockSelectionChanged();
  }
  ExtendDragSelection(*workbench_, state, area_, SelectionIndex(*workbench_, area_, CellIndex(hit->row, hit->column)));
  update();
}

void CHexListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton || !left_down_) return;
  left_down_ = false;
  if (!dragging_ && Editable()) OpenAt(event->position().toPoint());
  dragging_ = false;
}

void CHexListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  HideEditors();
  event->accept();
  if (event->pos().y() < HeaderHeight()) return;
  BuildContextMenu()->popup(event->globalPos());
}

QMenu* CHexListCtrl::BuildContextMenu() {
  delete menu_;
  menu_ = new QMenu(this);
  const std::int32_t language = workbench_ != nullptr ? workbench_->LanguageFlag : kLanguageEnglish;
  const bool logic = workbench_ != nullptr && IsPldProtocol(workbench_->chip.protocol);
  const bool block = workbench_ != nullptr && workbench_->hex_editor.BlockSelected;
  for (const MenuItem& item : kContextMenu) {
    if (item.id == 0) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(Text(item.text, language));
    action->setProperty(kCommandIdProperty, item.id);
    bool enabled = !(logic && NeedsByteData(item.id));
    if ((item.id == cmd::kCopy || item.id == cmd::kSaveBlockText) && !block) enabled = false;
    action->setEnabled(enabled);
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { Q_EMIT CommandTriggered(id); });
  }
  return menu_;
}

void CHexListCtrl::Copy() {
  if (workbench_ == nullptr || ProtectionGuard(*workbench_, *notifier_)) return;
  const auto range = SelectedBytes(*workbench_, workbench_->hex_editor, area_);
  if (!range) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  bool placed = false;
  try {
    const std::uint8_t* bytes = AreaBuffer(*workbench_, area_).data;
    const std::vector<std::uint8_t> block =
        EncodeClipboardBlock({bytes + range->first, std::size_t{range->last} - range->first + 1});
    auto* mime = new QMimeData;
    mime->setData(
        QString::fromLatin1(kClipboardFormat),
        QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
    // Text editors and other hex tools take the bytes as hexadecimal text.
    mime->setText(QString::fromStdString(
        ClipboardHexText({bytes + range->first, std::size_t{range->last} - range->first + 1})));
    clipboard->setMimeData(mime);
    // The clipboard does not report failure; reading the block back does.
    const QMimeData* now = clipboard->mimeData();
    placed = now != nullptr && now->hasFormat(QString::fromLatin1(kClipboardFormat));
  } catch (const std::bad_alloc&) {
    placed = false;
  }
  if (!placed) {
    clipboard->clear();
    notifier_->ShowMessage(Pick(texts::kClipboardAllocation, workbench_->LanguageFlag));
  }
}

void CHexListCtrl::Paste() {
  if (workbench_ == nullptr || ProtectionGuard(*workbench_, *notifier_)) return;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (mime == nullptr) return;
  std::optional<std::span<const std::uint8_t>> bytes;
  QByteArray raw;
  std::vector<std::uint8_t> from_text;
  if (mime->hasFormat(QString::fromLatin1(kClipboardFormat))) {
    raw = mime->data(QString::fromLatin1(kClipboardFormat));
    bytes = DecodeClipboardBlock(
        {reinterpret_cast<const std::uint8_t*>(raw.constData()), static_cast<std::size_t>(raw.size())});
  } else if (mime->hasText()) {
    // Bytes copied as hexadecimal text by another tool ("DE AD BE EF").
    auto parsed = ParseClipboardHexText(mime->text().toStdString());
    if (!parsed) return;
    from_text = std::move(*parsed);
    bytes = std::span<const std::uint8_t>(from_text);
  }
  // The configuration area has no bytes to paste into.
  if (!bytes || AreaBuffer(*workbench_, area_).length == 0) return;
  HideEditors();
  const PasteResult result = PasteBlock(*workbench_, workbench_->hex_editor, area_, *bytes);
  // The start's row: bytes and words have 16 bytes a row, the fuse map 32.
  const std::uint32_t row = result.start / (unit_ == kUnitBits ? 32u : 16u);
  const bool visible = row >= top_row_ && row - top_row_ < static_cast<std::uint32_t>(VisibleRows());
  Q_EMIT BufferCommandRequested(visible ? BufferViewCommand::kRedraw : BufferViewCommand::kShowAddress,
                                result.start);
}

}  // namespace brenvo::gui
