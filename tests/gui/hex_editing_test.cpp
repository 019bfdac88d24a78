// The buffer list as an editor, driven by real key and mouse events on the
// main view: overtyping byte, word and fuse cells with their marks and the
// checksum field, the character column, the cursor keys scrolling at the
// edges, the editor hiding past the area's end, on scrolling and on focus
// loss, a drag selection copied through the private clipboard format, a
// paste cut at the area's end, the protected project refusing all of it, and
// the context menu's items, enabling and shortcuts.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <numeric>

#include "core/buffers/cell_edit.h"
#include "core/shell/command_ids.h"
#include "core/shell/view_rules.h"
#include "fake_catalogue.h"
#include "gui/buffers/hex_cell_edit.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

constexpr std::uint32_t kWords = 0x1000000;  // display unit 1
constexpr std::uint32_t kBits = 0x2000000;   // display unit 2

struct Fixture {
  QTemporaryDir dir;
  Workbench workbench;
  RecordingNotifier notifier;
  test::FakeCatalogue catalogue;
  std::unique_ptr<CTavoloView> view;

  explicit Fixture(SelectedChip chip) {
    view = std::make_unique<CTavoloView>(workbench, &catalogue, notifier, dir.path().toStdString());
    const ChipLocation at = catalogue.Add("MAKER", chip);
    workbench.settings.selected_mfc = at.mfc;
    workbench.settings.selected_chip = at.chip;
    view->ApplyChipChange(false);
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
  }

  CHexListCtrl* List() const { return view->BufferList(); }
  CHexCellEdit* Hex() const { return List()->HexCellEditor(); }
  CCharCellEdit* Chars() const { return List()->CharCellEditor(); }
  bool HexShown() const { return Hex() != nullptr && Hex()->isVisible(); }
  bool CharsShown() const { return Chars() != nullptr && Chars()->isVisible(); }
  std::uint8_t* Code() { return workbench.buffers.CodeBuffer.data(); }
  std::uint8_t* CodeMarks() { return workbench.buffers.CodeMarks.data(); }

  void Click(int row, int column) {
    QTest::mouseClick(List(), Qt::LeftButton, {}, List()->CellRect(row, column).center());
  }
  void ClickCharacter(int row, int character) {
    QTest::mouseClick(List(), Qt::LeftButton, {}, List()->CharacterRect(row, character).center());
  }
  // Button down on one cell, a move onto another with the button held, up.
  void Drag(QPoint from_cell, QPoint to_cell) {
    const QPoint from = List()->CellRect(from_cell.y(), from_cell.x()).center();
    const QPoint to = List()->CellRect(to_cell.y(), to_cell.x()).center();
    QTest::mousePress(List(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, List()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(List(), &move);
    QTest::mouseRelease(List(), Qt::LeftButton, {}, to);
  }
  // The key goes where the user's key would: the focused editor or the list.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : List();
    QTest::keyClick(target, key, modifiers);
  }
  void Type(const char* keys) { QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(keys)); }
  QString ChecksumField() const {
    return qobject_cast<QLabel*>(FindControl(view.get(), view_ids::kChecksumText))->text();
  }
  // The editor sits over the given visible row and column.
  bool HexOver(int row, int column) const {
    return HexShown() && List()->CellRect(row, column).contains(Hex()->geometry().center());
  }
};

SelectedChip ByteChip(std::uint32_t code_size = 0x1000, std::uint32_t data_size = 0) {
  SelectedChip chip = test::MakeChip("27C32", 1, 2, code_size);
  chip.data_size = data_size;
  return chip;
}

QByteArray ClipboardBlock() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime != nullptr ? mime->data(QString::fromLatin1(kClipboardFormat)) : QByteArray();
}

void PutOnClipboard(const std::vector<std::uint8_t>& bytes) {
  const std::vector<std::uint8_t> block = EncodeClipboardBlock(bytes);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kClipboardFormat), QByteArray(reinterpret_cast<const char*>(block.data()),
                                                                  static_cast<qsizetype>(block.size())));
  QGuiApplication::clipboard()->setMimeData(mime);
}

// A message box runs the event loop, so the list may paint while it is up:
// this one reads the list's cells whenever a message is shown.
class PaintingNotifier final : public Notifier {
 public:
  void ShowMessage(std::string_view text) override {
    messages.emplace_back(text);
    if (list == nullptr) return;
    list->grab();
    first_cell.push_back(list->CellText(0, 1));
    third_row.push_back(list->CellText(2, 0));
  }
  void Beep() override {}

  CHexListCtrl* list = nullptr;
  std::vector<std::string> messages;
  QStringList first_cell;
  QStringList third_row;
};

// An input method's commit of `text`, as a Chinese input method sends it.
void Commit(QWidget* editor, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(editor, &event);
}

}  // namespace

class HexEditingTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A then B into 0x5C: the digit replaces the selected one at once, the
  // second fills the cell and the editor moves on; the checksum field and
  // the address pane follow.
  void ByteCellOvertypesAndMovesOn() {
    Fixture f(ByteChip());
    f.Code()[0x21] = 0x5C;
    ShowBufferSum(f.workbench.buffers, f.workbench.chip);
    QSignalSpy address(f.view.get(), &CTavoloView::CurrentAddressChanged);

    f.Click(2, 2);
    QVERIFY(f.HexOver(2, 2));
    QCOMPARE(f.Hex()->text(), QString("5C"));
    QCOMPARE(f.Hex()->selectedText(), QString("5"));
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x21u);
    QCOMPARE(address.last().at(0).toUInt(), 0x21u);

    f.Type("a");
    QCOMPARE(f.Code()[0x21], 0xAC);
    QCOMPARE(f.CodeMarks()[0x21], 1);
    QCOMPARE(f.Hex()->selectedText(), QString("C"));
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));
    QCOMPARE(f.ChecksumField(),
             QString::fromStdString(ChecksumText(ComputeBufferSum(f.workbench.buffers, f.workbench.chip))));

    f.Type("gB");  // g is not a digit and changes nothing
    QCOMPARE(f.Code()[0x21], 0xAB);
    QVERIFY(f.HexOver(2, 3));
    QCOMPARE(f.Hex()->text(), QString("FF"));
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x22u);
    QCOMPARE(f.CodeMarks()[0x22], 0);
    f.Type("F");  // the text stays "FF": nothing is written, nothing marked
    QCOMPARE(f.CodeMarks()[0x22], 0);
    QCOMPARE(f.ChecksumField(),
             QString::fromStdString(ChecksumText(ComputeBufferSum(f.workbench.buffers, f.workbench.chip))));

    // Text that reaches the editor other than by typing (a pasted selection)
    // and is not hexadecimal stores 0 and says why.
    f.Hex()->selectAll();
    f.Hex()->insert(QStringLiteral("Z9"));
    QCOMPARE(f.Code()[0x22], 0x00);
    QCOMPARE(f.notifier.messages,
             std::vector<std::string>{
                 " The HEX value contains the forbidden character or the single byte length is wrong  !"});
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));
  }

  // 1 then 2 into 0x3FFF give 0x1FFF and 0x12FF with both bytes marked; the
  // whole text selected with the mouse and 7 typed gives 0x0007.
  void WordCellFollowsTheDigitRules() {
    Fixture f(test::MakeChip("PIC16F84", 2, 3, 0x800, kWords));
    f.Code()[10] = 0xFF;
    f.Code()[11] = 0x3F;
    ShowBufferSum(f.workbench.buffers, f.workbench.chip);
    f.Click(0, 6);
    QCOMPARE(f.Hex()->text(), QString("3FFF"));
    f.Type("1");
    QCOMPARE(LoadU16(f.Code() + 10), 0x1FFF);
    f.Type("2");
    QCOMPARE(LoadU16(f.Code() + 10), 0x12FF);
    QCOMPARE(f.CodeMarks()[10], 1);
    QCOMPARE(f.CodeMarks()[11], 1);

    QTest::mouseDClick(f.Hex(), Qt::LeftButton, {}, f.Hex()->rect().center());
    QCOMPARE(f.Hex()->selectedText(), QString("12FF"));
    f.Type("7");
    QCOMPARE(LoadU16(f.Code() + 10), 0x0007);
    QCOMPARE(f.Hex()->text(), QString("7"));
    QVERIFY(f.HexOver(0, 6));
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));
  }

  // The fuse map takes only 0 and 1, one digit a cell, and its character
  // column opens nothing.
  void BitCellsTakeOnlyZeroAndOne() {
    Fixture f(test::MakeChip("GAL16V8", 3, 224, 2194, kBits));
    f.Click(0, 1);
    QCOMPARE(f.Hex()->text(), QString("1"));
    f.Type("2A9");
    QCOMPARE(f.Code()[0], 1);
    QCOMPARE(f.CodeMarks()[0], 0);
    f.Type("0");
    QCOMPARE(f.Code()[0], 0);
    QCOMPARE(f.CodeMarks()[0], 1);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 1u);
    f.Key(Qt::Key_Right);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 2u);

    f.ClickCharacter(0, 2);
    QVERIFY(!f.CharsShown());
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 2u);
    QCOMPARE(f.Code()[2], 1);
  }

  // Characters are written as typed; in the word layout the even characters
  // are high bytes. Shift makes even an arrow key count as typed.
  void CharacterColumnWritesAtOnce() {
    Fixture f(ByteChip());
    f.ClickCharacter(1, 3);
    QVERIFY(f.CharsShown());
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x13u);
    f.Type("Zq");
    QCOMPARE(f.Code()[0x13], 'Z');
    QCOMPARE(f.Code()[0x14], 'q');
    QCOMPARE(f.CodeMarks()[0x13], 1);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x15u);
    QCOMPARE(f.List()->CellText(1, 17), QString("...Zq..........."));
    QCOMPARE(f.ChecksumField(),
             QString::fromStdString(ChecksumText(ComputeBufferSum(f.workbench.buffers, f.workbench.chip))));
    f.Key(Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x16u);
    QCOMPARE(f.Code()[0x15], 0xFF);

    Fixture w(test::MakeChip("PIC16F84", 2, 3, 0x800, kWords));
    w.ClickCharacter(0, 2);
    w.Type("AB");
    QCOMPARE(LoadU16(w.Code() + 2), 0x4142);  // 'A' high, 'B' low
    QCOMPARE(w.workbench.hex_editor.CurrentAddress, 2u);
  }

  // The cursor keys move from cell to cell, scrolling the view at the top
  // and bottom rows; past the area's end the editor hides.
  void CursorKeysScrollAtTheEdges() {
    Fixture f(ByteChip());
    f.Click(15, 16);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0xFFu);
    struct Step {
      Qt::Key key;
      std::uint32_t address;
      std::uint32_t top;
    };
    const Step steps[] = {
        {Qt::Key_Return, 0x100, 1},  // the next row scrolls in; the cursor stays on the last row
        {Qt::Key_Left, 0xFF, 1},     // first digit selected: back to the previous row's last cell
        {Qt::Key_Right, 0xFF, 1},    // into the second digit
        {Qt::Key_Right, 0x100, 1},  {Qt::Key_Up, 0xF0, 1}, {Qt::Key_Down, 0x100, 1}, {Qt::Key_Down, 0x110, 2},
    };
    for (const Step& s : steps) {
      f.Key(s.key);
      QCOMPARE(f.workbench.hex_editor.CurrentAddress, s.address);
      QCOMPARE(f.view->TopRow(), s.top);
      QVERIFY(f.HexShown());
    }
    for (int i = 0; i < 17; ++i) f.Key(Qt::Key_Up);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x00u);
    QCOMPARE(f.view->TopRow(), 0u);
    QVERIFY(f.HexOver(0, 1));

    // The wheel keeps the editor on its address: a cell scrolled out of
    // sight closes it, a cell still shown carries it along, and what is
    // typed next lands on that address.
    const auto wheel_down = [&f] {
      QWheelEvent wheel(QPointF(100, 100), f.List()->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(f.List(), &wheel);
    };
    wheel_down();
    QCOMPARE(f.view->TopRow(), 3u);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x00u);
    QVERIFY(!f.HexShown());
    f.Click(5, 2);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x81u);
    wheel_down();
    QCOMPARE(f.view->TopRow(), 6u);
    QVERIFY(f.HexOver(2, 2));
    QTest::keyClicks(f.Hex(), "5A");
    QCOMPARE(f.Code()[0x81], std::uint8_t{0x5A});
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));
    QVERIFY(f.HexShown());
    // The scroll bar hides it.
    f.view->BufferScrollBar()->setValue(7);
    QVERIFY(!f.HexShown());
    // So does the focus going elsewhere.
    f.Click(0, 1);
    QVERIFY(f.HexShown());
    FindControl(f.view.get(), view_ids::kChipButton)->setFocus();  // the chip button
    QVERIFY(!f.HexShown());

    // The last cell of a 64-byte data area: Enter hides the editor.
    Fixture d(ByteChip(0x1000, 64));
    d.view->SwitchArea(kAreaData);
    d.Click(3, 16);
    QCOMPARE(d.Hex()->text(), QString("FF"));
    d.Key(Qt::Key_Return);
    QVERIFY(!d.HexShown());
    QCOMPARE(d.workbench.hex_editor.CurrentAddress, 63u);
    QCOMPARE(d.workbench.buffers.DataBuffer[63], 0xFF);
    // A click on the partial row below the area opens nothing.
    d.Click(4, 1);
    QVERIFY(!d.HexShown());
  }

  // A chip change frees the code buffer; a message shown before the list
  // has its new area (config.dat cannot be written) lets it paint. It must
  // paint the new chip's buffers, not the freed ones.
  void ChipChangeRepaintsOnlyTheNewBuffers() {
    QTemporaryDir dir;
    Workbench workbench;
    PaintingNotifier notifier;
    test::FakeCatalogue catalogue;
    // No such folder: every save of config.dat fails with a message.
    CTavoloView view(workbench, &catalogue, notifier, (dir.path() + "/missing").toStdString());
    const ChipLocation big = catalogue.Add("MAKER", ByteChip(0x100000));
    const ChipLocation small = catalogue.Add("MAKER", ByteChip(0x20));
    workbench.settings.selected_mfc = big.mfc;
    workbench.settings.selected_chip = big.chip;
    view.ApplyChipChange(false);
    view.show();
    workbench.buffers.CodeBuffer.data()[0] = 0x12;

    notifier.list = view.BufferList();
    workbench.settings.selected_mfc = small.mfc;
    workbench.settings.selected_chip = small.chip;
    view.ApplyChipChange(false);
    QCOMPARE(notifier.first_cell, QStringList{"FF"});
    QCOMPARE(notifier.third_row, QStringList{""});  // 0x20 bytes: two rows
    QCOMPARE(view.BufferList()->CellText(1, 0), QString("000010:"));
    QCOMPARE(view.BufferList()->CellText(2, 0), QString());
  }

  // An input method commits typed text instead of sending keys: a committed
  // character is written at once and moves on, a committed digit overtypes
  // like a typed one, and a Chinese character leaves a hex cell alone.
  void InputMethodTextIsTyped() {
    Fixture f(ByteChip());
    f.Code()[0x10] = 0x5C;
    ShowBufferSum(f.workbench.buffers, f.workbench.chip);
    f.ClickCharacter(1, 0);
    Commit(f.Chars(), QStringLiteral("Zq"));
    QCOMPARE(f.Code()[0x10], 'Z');
    QCOMPARE(f.Code()[0x11], 'q');
    QCOMPARE(f.CodeMarks()[0x11], 1);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x12u);
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));

    f.Click(1, 3);
    QCOMPARE(f.Hex()->text(), QString("FF"));
    Commit(f.Hex(), QString::fromUtf8("中"));
    QCOMPARE(f.Code()[0x12], 0xFF);
    QCOMPARE(f.CodeMarks()[0x12], 0);
    QVERIFY(f.notifier.messages.empty());
    Commit(f.Hex(), QStringLiteral("a"));
    QCOMPARE(f.Code()[0x12], 0xAF);
    QCOMPARE(f.Hex()->selectedText(), QString("F"));
    Commit(f.Hex(), QStringLiteral("b1"));
    QCOMPARE(f.Code()[0x12], 0xAB);
    QCOMPARE(f.Code()[0x13], 0x1F);
    QVERIFY(f.HexOver(1, 4));
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));
  }

  // A drag from the last cell of row 1 to the first cell of row 0 selects
  // 32 bytes; Ctrl+C puts a u32 32 and those bytes on the clipboard; the
  // next opened cell ends the block.
  void DragSelectsAndCopies() {
    Fixture f(ByteChip(0x1000, 64));
    for (std::uint32_t i = 0; i < 0x1000; ++i) f.Code()[i] = static_cast<std::uint8_t>(i * 7);
    f.Click(5, 5);
    QCOMPARE(f.view->IsCommandEnabled(cmd::kCopy), std::optional<bool>(false));
    QSignalSpy enabling(f.view.get(), &CTavoloView::CommandStateChanged);
    f.Drag({16, 1}, {1, 0});
    QVERIFY(!f.HexShown());
    const HexEditorState& state = f.workbench.hex_editor;
    QVERIFY(state.BlockSelected);
    QCOMPARE(enabling.size(), 1);  // the main menu's Copy follows the block
    QCOMPARE(f.view->IsCommandEnabled(cmd::kCopy), std::optional<bool>(true));
    QCOMPARE(state.SelectionAnchor, 31u);
    QCOMPARE(state.SelectionCurrent, 0u);
    for (std::uint32_t i = 0; i < 48; ++i) QCOMPARE((f.CodeMarks()[i] & kMarkSelected) != 0, i < 32);

    f.List()->setFocus();
    f.Key(Qt::Key_C, Qt::ControlModifier);
    QByteArray expected(4, '\0');
    expected[0] = 32;
    for (std::uint32_t i = 0; i < 32; ++i) expected.append(static_cast<char>(f.Code()[i]));
    QCOMPARE(ClipboardBlock(), expected);

    f.Click(8, 1);
    QVERIFY(!state.BlockSelected);
    QCOMPARE(enabling.size(), 2);
    QCOMPARE(f.CodeMarks()[5] & kMarkSelected, 0);

    // Another area shown and back: the block is gone, changed marks stay.
    f.Drag({1, 0}, {3, 0});
    f.CodeMarks()[2] |= kMarkChanged;
    f.view->SwitchArea(kAreaData);
    QCOMPARE(f.workbench.buffers.ActiveArea, int{kAreaData});
    f.view->SwitchArea(kAreaCode);
    QVERIFY(!state.BlockSelected);
    QCOMPARE(f.CodeMarks()[1], 0);
    QCOMPARE(f.CodeMarks()[2], kMarkChanged);

    // Words select through the high byte of the last word; the fuse map does not select.
    Fixture w(test::MakeChip("PIC16F84", 2, 3, 0x800, kWords));
    w.Drag({8, 0}, {1, 0});
    QCOMPARE(w.workbench.hex_editor.SelectionAnchor, 14u);
    w.List()->Copy();
    QCOMPARE(ClipboardBlock().size(), 4 + 16);
    Fixture b(test::MakeChip("GAL16V8", 3, 224, 2194, kBits));
    b.Drag({8, 0}, {1, 0});
    QVERIFY(!b.workbench.hex_editor.BlockSelected);
    QCOMPARE(b.CodeMarks()[0], 0);

    // An area without bytes shows blank rows only: dragging over them
    // selects nothing, so there is no block to copy or save.
    Fixture e(ByteChip(0));
    e.Drag({1, 0}, {3, 1});
    QVERIFY(!e.workbench.hex_editor.BlockSelected);
    QCOMPARE(e.view->IsCommandEnabled(cmd::kCopy), std::optional<bool>(false));
  }

  // 100 bytes pasted 20 bytes before the end of a 64-byte data area: bytes
  // 44..63 take the first 20, nothing else changes, nothing is marked.
  void PasteStopsAtTheAreaEnd() {
    Fixture f(ByteChip(0x1000, 64));
    std::vector<std::uint8_t> hundred(100);
    std::iota(hundred.begin(), hundred.end(), std::uint8_t{1});
    PutOnClipboard(hundred);
    f.view->SwitchArea(kAreaData);
    f.Click(2, 13);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 44u);
    f.Key(Qt::Key_V, Qt::ControlModifier);  // from inside the editor
    QVERIFY(!f.HexShown());
    const ByteArray& data = f.workbench.buffers.DataBuffer;
    for (std::uint32_t i = 0; i < 44; ++i) QCOMPARE(data[i], 0xFF);
    for (std::uint32_t i = 44; i < 64; ++i) QCOMPARE(data[i], i - 43);
    QCOMPARE(data[64], 0xFF);
    for (std::uint32_t i = 0; i < 64; ++i) QCOMPARE(f.workbench.buffers.DataMarks[i], 0);
    QCOMPARE(f.ChecksumField(),
             QString::fromStdString(ChecksumText(ComputeBufferSum(f.workbench.buffers, f.workbench.chip))));
    QCOMPARE(f.List()->CellText(3, 16), QString("14"));

    // A start outside the visible rows brings it into view.
    Fixture c(ByteChip());
    c.Click(0, 2);
    c.view->BufferScrollBar()->setValue(100);
    c.view->OnCommand(cmd::kPaste);
    QCOMPARE(c.view->TopRow(), 0u);
    QCOMPARE(c.Code()[1], 1);

    // Every BufferCommand recomputes the sum, whoever changed the bytes.
    c.Code()[0x800] = 0x00;
    c.view->BufferCommand(BufferViewCommand::kRedraw, 0);
    QCOMPARE(c.workbench.buffers.BufferSum, ComputeBufferSum(c.workbench.buffers, c.workbench.chip));
  }

  // Under a protected project a click opens nothing, a drag selects
  // nothing, and copy and paste say why they do nothing.
  void ProtectedProjectRefusesEditing() {
    Fixture f(ByteChip());
    PutOnClipboard({1, 2, 3});
    f.workbench.ProjectOpen = true;
    f.workbench.ProjectProtected = true;
    f.workbench.hex_editor.BlockSelected = true;  // a block from before

    f.Click(0, 1);
    QVERIFY(!f.HexShown());
    f.Drag({1, 0}, {4, 0});
    QCOMPARE(f.CodeMarks()[2], 0);
    f.List()->setFocus();
    f.Key(Qt::Key_C, Qt::ControlModifier);
    f.view->OnCommand(cmd::kPaste);
    const std::string refused = "The project is protected, this Operation is disable!";
    QCOMPARE(f.notifier.messages, (std::vector<std::string>{refused, refused}));
    QCOMPARE(ClipboardBlock().size(), 4 + 3);
    QCOMPARE(f.Code()[0], 0xFF);
  }

  // The menu's items in order with their ids, the fixed English texts, the
  // Chinese ones, the enabling by block and by chip family; items and
  // shortcuts reach the view's command handler.
  void ContextMenuItemsAndShortcuts() {
    Fixture f(ByteChip());
    const QList<int> ids{cmd::kCopy,
                         cmd::kPaste,
                         cmd::kSaveBlockText,
                         cmd::kDefineBlock,
                         0,
                         cmd::kEditorFillBlock,
                         cmd::kEditorClearCurrentBuffer,
                         cmd::kClearAllBuffers,
                         0,
                         cmd::kFind,
                         cmd::kFindNext,
                         cmd::kGoTo};
    auto enabled_of = [](QMenu* menu) {
      QList<int> off;
      for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && !a->isEnabled()) off << CommandId(a);
      }
      return off;
    };
    QMenu* menu = f.List()->BuildContextMenu();
    QList<int> seen;
    for (QAction* a : menu->actions()) seen << (a->isSeparator() ? 0 : CommandId(a));
    QCOMPARE(seen, ids);
    QCOMPARE(menu->actions()[3]->text(), QString("Define Block \tCtrl+B"));
    QCOMPARE(menu->actions()[5]->text(), QString("Fill Block(&F)"));
    QCOMPARE(menu->actions()[6]->text(), QString("Clear current buffer(&C)"));
    QCOMPARE(enabled_of(menu), (QList<int>{cmd::kCopy, cmd::kSaveBlockText}));

    f.workbench.hex_editor.BlockSelected = true;
    f.workbench.LanguageFlag = kLanguageChinese;
    menu = f.List()->BuildContextMenu();
    QVERIFY(enabled_of(menu).isEmpty());
    QCOMPARE(menu->actions()[5]->text(), QString::fromUtf8("填充块(&F)"));

    // The copy item reaches the view, which has the list copy the block.
    f.workbench.hex_editor.SelectionAnchor = 0;
    f.workbench.hex_editor.SelectionCurrent = 3;
    menu->actions()[0]->trigger();
    QCOMPARE(ClipboardBlock().size(), 4 + 4);

    // The other commands are the edit dialogs'; only their ids are checked here.
    QObject::disconnect(f.List(), &CHexListCtrl::CommandTriggered, f.view.get(), nullptr);
    QSignalSpy commands(f.List(), &CHexListCtrl::CommandTriggered);
    menu->actions()[9]->trigger();
    QCOMPARE(commands.last().at(0).toInt(), cmd::kFind);
    f.List()->setFocus();
    const std::pair<QKeyCombination, int> shortcuts[] = {
        {Qt::CTRL | Qt::Key_F, cmd::kFind},
        {QKeyCombination(Qt::Key_F3), cmd::kFindNext},
        {Qt::CTRL | Qt::Key_G, cmd::kGoTo},
        {Qt::CTRL | Qt::Key_B, cmd::kDefineBlock},
    };
    int count = 1;
    for (const auto& [keys, id] : shortcuts) {
      f.Key(keys.key(), keys.keyboardModifiers());
      QCOMPARE(commands.size(), ++count);  // exactly one command a key
      QCOMPARE(commands.last().at(0).toInt(), id);
    }

    // A right click in an open editor hides it and opens the list's menu.
    f.Click(0, 1);
    QVERIFY(f.HexShown());
    const QPoint inside = f.Hex()->rect().center();
    QContextMenuEvent right(QContextMenuEvent::Mouse, inside, f.Hex()->mapToGlobal(inside));
    QApplication::sendEvent(f.Hex(), &right);
    QVERIFY(!f.HexShown());
    QMenu* opened = f.List()->findChild<QMenu*>();
    QVERIFY(opened != nullptr && opened->isVisible());
    opened->close();

    // A programmable-logic chip's fuse map takes only fill and the clears.
    Fixture logic(test::MakeChip("GAL16V8", 3, 224, 2194, kBits));
    logic.workbench.hex_editor.BlockSelected = true;
    QCOMPARE(enabled_of(logic.List()->BuildContextMenu()),
             (QList<int>{cmd::kCopy, cmd::kPaste, cmd::kSaveBlockText, cmd::kDefineBlock, cmd::kFind,
                         cmd::kFindNext, cmd::kGoTo}));
  }

  // The keys of the items a fuse map disables do nothing either: Ctrl+V
  // does not put clipboard bytes into fuses.
  void FuseMapKeysFollowTheMenu() {
    Fixture f(test::MakeChip("GAL16V8", 3, 224, 2194, kBits));
    PutOnClipboard({0xAB, 0xCD});
    f.Click(0, 1);
    f.Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Code()[0], 1);
    QCOMPARE(f.Code()[1], 1);
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));

    QObject::disconnect(f.List(), &CHexListCtrl::CommandTriggered, f.view.get(), nullptr);
    QSignalSpy commands(f.List(), &CHexListCtrl::CommandTriggered);
    f.List()->setFocus();
    for (QKeyCombination keys : {Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_F,
                                 QKeyCombination(Qt::Key_F3), Qt::CTRL | Qt::Key_G, Qt::CTRL | Qt::Key_B}) {
      f.Key(keys.key(), keys.keyboardModifiers());
    }
    QCOMPARE(commands.size(), 0);
  }
};

QTEST_MAIN(HexEditingTest)
#include "hex_editing_test.moc"
