// The two small editors that float over the buffer list: CHexCellEdit over a
// hexadecimal cell (overtype, digit by digit) and CCharCellEdit over one
// character of the character column. They only turn keys into requests; the
// list writes the buffers and moves them from cell to cell.
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <optional>

namespace brenvo::gui {

// Where a key asks the cursor to go.
// kPageUp/kPageDown move a screen of rows, kRowStart/kRowEnd to the first
// and last cell of the row, kFirst/kLast to the area's first and last cell.
enum class CellMove { kNext, kPrevious, kUp, kDown, kPageUp, kPageDown, kRowStart, kRowEnd, kFirst, kLast };

// Shared behaviour: hidden when the focus leaves, Tab never moves the focus,
// Ctrl shortcuts belong to the list, no menu of its own (the list's context
// menu opens instead), a middle double-click does nothing.
class CCellEditBase : public QLineEdit {
  Q_OBJECT

 public:
  explicit CCellEditBase(QWidget* parent);

 Q_SIGNALS:
  void MoveRequested(brenvo::gui::CellMove move);

 protected:
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // Backspace, Tab, Home, End and Delete do nothing in either editor.
  static bool IsSwallowedKey(int key);
  // Page Up/Down, Home/End and Ctrl+Home/End move the cursor.
  static std::optional<CellMove> NavigationMove(const QKeyEvent* event);
};

class CHexCellEdit : public CCellEditBase {
  Q_OBJECT

 public:
  explicit CHexCellEdit(QWidget* parent);

  // Text limit (2 bytes, 4 words, 1 bit) and whether only 0 and 1 are taken.
  void Configure(int digits, bool bits);
  // Loads a cell's text with its first character selected.
  void Load(const QString& text);

 Q_SIGNALS:
  // The text was changed by a typed digit; the list writes the cell.
  void TextTyped(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void TypeDigit(QChar digit);
  int CaretCharacter() const;

  int digits_ = 2;
  bool bits_ = false;
};

class CCharCellEdit : public CCellEditBase {
  Q_OBJECT

 public:
  explicit CCharCellEdit(QWidget* parent);

  void Load(QChar character);

 Q_SIGNALS:
  // A character to store at the byte under the editor (the list moves on).
  void CharacterTyped(std::uint8_t code);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace brenvo::gui
