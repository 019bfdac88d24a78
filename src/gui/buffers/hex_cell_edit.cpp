#include "gui/buffers/hex_cell_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "core/buffers/cell_edit.h"

namespace brenvo::gui {

namespace {

bool HasCommandModifier(const QKeyEvent* event) {
  return (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// The character code of one typed character, if it is one byte.
std::optional<std::uint8_t> CharacterCode(QChar character) {
  const char16_t c = character.unicode();
  if (c < 0x20 || c == 0x7F || c > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(c);
}

// The character code a key types, if it types one byte.
std::optional<std::uint8_t> TypedCode(const QKeyEvent* event) {
  const QString text = event->text();
  if (text.size() != 1) return std::nullopt;
  return CharacterCode(text.at(0));
}

}  // namespace

CCellEditBase::CCellEditBase(QWidget* parent) : QLineEdit(parent) {
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(14);
  font.setBold(true);
  setFont(font);
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setTextMargins(0, 0, 0, 0);
  // Right clicks reach the list, which hides the editor and opens its menu.
  setContextMenuPolicy(Qt::NoContextMenu);
  hide();
}

std::optional<CellMove> CCellEditBase::NavigationMove(const QKeyEvent* event) {
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  switch (event->key()) {
    case Qt::Key_PageUp:
      return CellMove::kPageUp;
    case Qt::Key_PageDown:
      return CellMove::kPageDown;
    case Qt::Key_Home:
      return ctrl ? CellMove::kFirst : CellMove::kRowStart;
    case Qt::Key_End:
      return ctrl ? CellMove::kLast : CellMove::kRowEnd;
    default:
      return std::nullopt;
  }
}

bool CCellEditBase::IsSwallowedKey(int key) {
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
      return true;
    default:
      return false;
  }
}

bool CCellEditBase::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab would move the focus away before keyPressEvent saw it.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return true;
  }
  if (event->type() == QEvent::ShortcutOverride && HasCommandModifier(static_cast<QKeyEvent*>(event))) {
    // Ctrl+C, Ctrl+V, Ctrl+F ... are the list's commands, not the line edit's.
    event->ignore();
    return false;
  }
  return QLineEdit::event(event);
}

void CCellEditBase::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  hide();
}

void CCellEditBase::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) return;
  QLineEdit::mouseDoubleClickEvent(event);
}

CHexCellEdit::CHexCellEdit(QWidget* parent) : CCellEditBase(parent) {
  setMaxLength(digits_);
  // Text that arrives other than by a typed digit (a middle-button paste of
  // the selection) is written too; if it is not hexadecimal the user is told.
  connect(this, &QLineEdit::textEdited, this, &CHexCellEdit::TextTyped);
}

void CHexCellEdit::Configure(int digits, bool bits) {
  digits_ = digits;
  bits_ = bits;
  setMaxLength(digits);
}

void CHexCellEdit::Load(const QString& text) {
  setText(text);
  if (text.isEmpty()) {
    setCursorPosition(0);
  } else {
    setSelection(0, 1);
  }
}

int CHexCellEdit::CaretCharacter() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void CHexCellEdit::keyPressEvent(QKeyEvent* event) {
  if (const auto move = NavigationMove(event)) {
    Q_EMIT MoveRequested(*move);
    return;
  }
  if (HasCommandModifier(event)) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Q_EMIT MoveRequested(CellMove::kNext);
      return;
    case Qt::Key_Left: {
      const int at = CaretCharacter();
      if (at > 0 && !bits_) {
        setSelection(at - 1, 1);
      } else {
        Q_EMIT MoveRequested(CellMove::kPrevious);
      }
      return;
    }
    case Qt::Key_Right: {
      const int at = CaretCharacter();
      if (!bits_ && at + 1 < text().size()) {
        setSelection(at + 1, 1);
      } else {
        Q_EMIT MoveRequested(CellMove::kNext);
      }
      return;
    }
    case Qt::Key_Up:
      Q_EMIT MoveRequested(CellMove::kUp);
      return;
    case Qt::Key_Down:
      Q_EMIT MoveRequested(CellMove::kDown);
      return;
    default:
      break;
  }
  if (IsSwallowedKey(event->key())) return;
  const auto code = TypedCode(event);
  if (code && IsCellDigit(bits_ ? CellLayout::kBits : CellLayout::kBytes, static_cast<char>(*code))) {
    TypeDigit(QChar(static_cast<char16_t>(*code)).toUpper());
  }
  // Every other key is swallowed: the cell holds hexadecimal digits only.
}

// With an input method on (a Chinese one, say) typed characters arrive
// committed as text instead of as keys. Each is taken as if it had been
// typed; left to the line edit it would be inserted unchecked (a Chinese
// character would store 0 in the cell).
void CHexCellEdit::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  for (QChar c : event->commitString()) {
    if (!isVisible()) return;  // the cursor left the area
    const auto code = CharacterCode(c);
    if (code && IsCellDigit(bits_ ? CellLayout::kBits : CellLayout::kBytes, static_cast<char>(*code))) {
      TypeDigit(QChar(static_cast<char16_t>(*code)).toUpper());
    }
  }
}

void CHexCellEdit::TypeDigit(QChar digit) {
  QString text = this->text();
  int at = 0;
  if (hasSelectedText()) {
    at = selectionStart();
    text.replace(at, selectedText().size(), digit);
  } else {
    at = cursorPosition();
    if (at < text.size()) {
      text[at] = digit;
    } else if (text.size() < digits_) {
      text.append(digit);
    } else {
      // The caret sits after a full cell: the digit starts the next cell.
      Q_EMIT MoveRequested(CellMove::kNext);
      if (isVisible() && hasSelectedText()) TypeDigit(digit);
      return;
    }
  }
  ++at;
  setText(text);
  Q_EMIT TextTyped(text);
  if (!isVisible()) return;  // a message took the focus
  if (at < digits_) {
    if (at < text.size()) {
      setSelection(at, 1);
    } else {
      setCursorPosition(at);
    }
  } else {
    Q_EMIT MoveRequested(CellMove::kNext);
  }
}

CCharCellEdit::CCharCellEdit(QWidget* parent) : CCellEditBase(parent) { setMaxLength(1); }

// Characters are written as they are typed, one at a time; a pasted selection
// would bypass that, so the middle button does nothing here.
void CCharCellEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) return;
  CCellEditBase::mousePressEvent(event);
}

void CCharCellEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) return;
  CCellEditBase::mouseReleaseEvent(event);
}

void CCharCellEdit::Load(QChar character) {
  setText(QString(character));
  selectAll();
}

// Characters an input method commits are written one by one like typed
// ones; the line edit would only show them, and they would be lost.
void CCharCellEdit::inputMethodEvent(QInputMethodEvent* event) {
  event->accept();
  for (QChar c : event->commitString()) {
    if (!isVisible()) return;  // the cursor left the area
    if (const auto code = CharacterCode(c)) Q_EMIT CharacterTyped(*code);
  }
}

void CCharCellEdit::keyPressEvent(QKeyEvent* event) {
  if (const auto move = NavigationMove(event)) {
    Q_EMIT MoveRequested(*move);
    return;
  }
  if (HasCommandModifier(event)) {
    event->ignore();
    return;
  }
  if (event->key() == Qt::Key_Shift) return;
  const auto code = TypedCode(event);
  if ((event->modifiers() & Qt::ShiftModifier) != 0) {
    // With Shift held every key counts as typed: it writes its character if
    // it has one and moves on.
    if (code) {
      Q_EMIT CharacterTyped(*code);
    } else {
      Q_EMIT MoveRequested(CellMove::kNext);
    }
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
      Q_EMIT MoveRequested(CellMove::kNext);
      return;
    case Qt::Key_Left:
      Q_EMIT MoveRequested(CellMove::kPrevious);
      return;
    case Qt::Key_Up:
      Q_EMIT MoveRequested(CellMove::kUp);
      return;
    case Qt::Key_Down:
      Q_EMIT MoveRequested(CellMove::kDown);
      return;
    default:
      break;
  }
  if (IsSwallowedKey(event->key())) return;
  if (code) Q_EMIT CharacterTyped(*code);
}

}  // namespace brenvo::gui
