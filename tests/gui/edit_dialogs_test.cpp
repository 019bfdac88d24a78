// The hex editor's edit commands as the user reaches them: each command id
// through the view's OnCommand (and the window's keys), the dialog driven by
// key clicks into its fields and a click on OK, and the buffers, marks, view
// position and messages that result. Refusals keep a dialog open with its
// message; a protected project refuses every command but save block as text.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "core/buffers/buffer_texts.h"
#include "core/shell/command_ids.h"
#include "fake_catalogue.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/editing/block_define_dlg.h"
#include "gui/editing/buffer_edit_commands.h"
#include "gui/editing/edit_dialog_frame.h"
#include "gui/editing/fill_block_dlg.h"
#include "gui/editing/find_dlg.h"
#include "gui/editing/goto_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;

Q_DECLARE_METATYPE(brenvo::SelectedChip)

namespace {

constexpr std::uint32_t kWordLayout = 0x01000000;

// What the test does with the dialog a command opened; it leaves the dialog
// accepted, rejected or (after a refused OK) still open.
using Driver = std::function<void(QDialog&)>;

template <class W = QWidget>
W* Control(const QWidget* root, int id) {
  return qobject_cast<W*>(FindControl(root, id));
}

// Replaces a field's text the way a user does: select everything, type.
void Type(QDialog& dialog, int id, const QString& text) {
  auto* edit = Control<QLineEdit>(&dialog, id);
  QVERIFY(edit != nullptr);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

void ClickOk(QDialog& dialog) { QTest::mouseClick(Control(&dialog, kOkButtonId), Qt::LeftButton); }

// Types a file name (in the dialog's folder) into Qt's own file dialog and
// clicks its Save button; the name completer's pop-up is closed first, as a
// user's click elsewhere would.
void ChooseFile(QDialog& dialog, const QString& path) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(name != nullptr);
  name->selectAll();
  QTest::keyClicks(name, path);
  if (name->completer() != nullptr) name->completer()->popup()->hide();
  auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QVERIFY(buttons != nullptr);
  QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
}
void ClickCancel(QDialog& dialog) { QTest::mouseClick(Control(&dialog, kCancelButtonId), Qt::LeftButton); }

struct Fixture {
  QTemporaryDir dir;
  Workbench workbench;
  RecordingNotifier notifier;
  test::FakeCatalogue catalogue;
  std::unique_ptr<CTavoloView> view;
  std::vector<Driver> drivers;  // one per dialog, in order
  std::vector<int> dialogs;     // control ids of the dialogs opened
  std::vector<bool> left_open;  // a dialog still shown when its driver ended

  explicit Fixture(const SelectedChip& chip) {
    view = std::make_unique<CTavoloView>(workbench, &catalogue, notifier, dir.path().toStdString());
    const ChipLocation at = catalogue.Add("MAKER", chip);
    workbench.settings.selected_mfc = at.mfc;
    workbench.settings.selected_chip = at.chip;
    view->ApplyChipChange(false);
    view->EditCommands()->SetRunner([this](QDialog& dialog) { return Run(dialog); });
  }

  int Run(QDialog& dialog) {
    dialogs.push_back(qobject_cast<QFileDialog*>(&dialog) != nullptr ? -1 : ControlId(&dialog));
    dialog.show();
    if (drivers.size() >= dialogs.size()) drivers[dialogs.size() - 1](dialog);
    left_open.push_back(dialog.isVisible());
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
  }

  std::uint8_t* Code() { return workbench.buffers.CodeBuffer.data(); }
  std::uint8_t* CodeMarks() { return workbench.buffers.CodeMarks.data(); }
  // Indexes in [0, length) whose selection bit is set.
  std::vector<std::uint32_t> Selected(const std::uint8_t* marks, std::uint32_t length) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < length; ++i) {
      if (marks[i] & kMarkSelected) out.push_back(i);
    }
    return out;
  }
};

std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = first; i <= last; ++i) out.push_back(i);
  return out;
}

SelectedChip ByteChip() { return test::MakeChip("AT28C64", 1, 3, 0x2000); }

}  // namespace

class EditDialogsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Hexadecimal ABC is looked for as 0A BC and stored as 0ABC; find next
  // moves on to the next occurrence and wraps round to the first one.
  void FindHexStoresEvenTextAndWraps() {
    Fixture f(ByteChip());
    for (std::uint32_t at : {0x20u, 0x1F0u}) {
      f.Code()[at] = 0x0A;
      f.Code()[at + 1] = 0xBC;
    }
    f.workbench.hex_editor.CurrentAddress = 0x40;
    f.drivers.push_back([](QDialog& d) {
      QVERIFY(Control<QRadioButton>(&d, CFindDlg::kHexRadioId)->isChecked());
      Type(d, CFindDlg::kTextId, QStringLiteral("ABC"));
      ClickOk(d);
    });
    f.view->OnCommand(cmd::kFind);
    QCOMPARE(f.dialogs, std::vector<int>{CFindDlg::kDialogId});
    QCOMPARE(f.left_open, std::vector<bool>{false});
    QCOMPARE(f.workbench.hex_editor.SearchText, std::string("0ABC"));
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x1F0u);
    QCOMPARE(f.Selected(f.CodeMarks(), 0x2000), Range(0x1F0, 0x1F1));
    QCOMPARE(f.view->TopRow(), 0x1Fu);

    f.view->OnCommand(cmd::kFindNext);  // nothing after 0x1F0: the first pass fails, the second finds 0x20
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x20u);
    QCOMPARE(f.Selected(f.CodeMarks(), 0x2000), Range(0x20, 0x21));
    QCOMPARE(f.view->TopRow(), 2u);
    QVERIFY(f.notifier.messages.empty());

    // The dialog comes back with the stored text; a text nowhere in the area
    // is reported and the old selection cleared.
    f.drivers.push_back([](QDialog& d) {
      QCOMPARE(Control<QLineEdit>(&d, CFindDlg::kTextId)->text(), QStringLiteral("0ABC"));
      QCOMPARE(Control<QLineEdit>(&d, CFindDlg::kTextId)->selectedText(), QStringLiteral("0ABC"));
      QTest::keyClicks(Control<QLineEdit>(&d, CFindDlg::kTextId), QStringLiteral("ABCD"));
      ClickOk(d);
    });
    f.view->OnCommand(cmd::kFind);
    QCOMPARE(f.notifier.messages, std::vector<std::string>{"The HEX  can't be found : ABCD"});
    QVERIFY(f.Selected(f.CodeMarks(), 0x2000).empty());
  }

  // A non-hexadecimal character keeps the dialog open with its message and
  // stores nothing; the same text in character mode is accepted and found.
  void FindInvalidHexKeepsDialogOpen() {
    Fixture f(ByteChip());
    const char text[] = "XYZ";
    std::copy(text, text + 3, f.Code() + 0x300);
    f.drivers.push_back([&f](QDialog& d) {
      Type(d, CFindDlg::kTextId, QStringLiteral("XYZ"));
      ClickOk(d);
      QVERIFY(d.isVisible());
      QCOMPARE(f.notifier.messages, std::vector<std::string>{"these characters is invalid HEX! "});
      QVERIFY(f.workbench.hex_editor.SearchText.empty());
      QTest::mouseClick(Control(&d, CFindDlg::kCharRadioId), Qt::LeftButton);
      ClickOk(d);
    });
    f.view->OnCommand(cmd::kFind);
    QCOMPARE(f.left_open, std::vector<bool>{false});
    QCOMPARE(f.workbench.hex_editor.SearchMode, kSearchCharacters);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x300u);
    QCOMPARE(f.notifier.messages.size(), std::size_t{1});
  }

  // Go to 0x10 in the word layout marks both bytes of word 0x10 (bytes 0x20
  // and 0x21), remembers the address and puts its row at the top; an
  // address beyond the area keeps the dialog open.
  void GotoWordLayout() {
    Fixture f(test::MakeChip("PIC16F84A", 2, 40, 0x1000, kWordLayout));
    f.drivers.push_back([&f](QDialog& d) {
      auto* field = Control<QLineEdit>(&d, CGotoDlg::kAddressId);
      QCOMPARE(field->text(), QStringLiteral("00000000"));
      QVERIFY(field->hasSelectedText());
      Type(d, CGotoDlg::kAddressId, QStringLiteral("800"));  // 0x800 words = the whole area
      ClickOk(d);
      QVERIFY(d.isVisible());
      QCOMPARE(f.notifier.messages, std::vector<std::string>{"Out of Address of the device!"});
      Type(d, CGotoDlg::kAddressId, QStringLiteral("10"));
      ClickOk(d);
    });
    f.view->OnCommand(cmd::kGoTo);
    QCOMPARE(f.left_open, std::vector<bool>{false});
    QCOMPARE(f.workbench.hex_editor.LastGotoAddress, 0x10u);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0x10u);
    QCOMPARE(f.Selected(f.CodeMarks(), 0x1000), Range(0x20, 0x21));
    QCOMPARE(f.view->TopRow(), 2u);  // eight words a row
    QCOMPARE(f.view->BufferList()->TopRow(), 2u);

    f.drivers.push_back([](QDialog& d) {
      QCOMPARE(Control<QLineEdit>(&d, CGotoDlg::kAddressId)->text(), QStringLiteral("00000010"));
      ClickCancel(d);
    });
    f.view->OnCommand(cmd::kGoTo);
    QCOMPARE(f.dialogs.size(), std::size_t{2});
  }

  // Block define refuses an end before the start and stays open; a good
  // block is selected, positioned on, and makes the block commands available.
  void BlockDefineEndBeforeStart() {
    Fixture f(ByteChip());
    f.drivers.push_back([&f](QDialog& d) {
      QCOMPARE(Control<QLineEdit>(&d, CBlockDefineDlg::kStartId)->text(), QStringLiteral("0"));
      QCOMPARE(Control<QLineEdit>(&d, CBlockDefineDlg::kEndId)->text(), QStringLiteral("0"));
      Type(d, CBlockDefineDlg::kStartId, QStringLiteral("120"));
      Type(d, CBlockDefineDlg::kEndId, QStringLiteral("11f"));
      ClickOk(d);
      QVERIFY(d.isVisible());
      QCOMPARE(f.notifier.messages, std::vector<std::string>{"The end address is less than start address!"});
      QVERIFY(!f.workbench.hex_editor.BlockSelected);
      Type(d, CBlockDefineDlg::kEndId, QStringLiteral("13f"));
      ClickOk(d);
    });
    QSignalSpy enabling(f.view.get(), &CTavoloView::CommandStateChanged);
    f.view->OnCommand(cmd::kDefineBlock);
    QCOMPARE(f.left_open, std::vector<bool>{false});
    QCOMPARE(enabling.count(), 1);  // copy and save block as text now have a block
    QCOMPARE(f.view->IsCommandEnabled(cmd::kCopy), std::optional<bool>(true));
    const HexEditorState& s = f.workbench.hex_editor;
    QVERIFY(s.BlockSelected);
    QCOMPARE(s.SelectionAnchor, 0x120u);
    QCOMPARE(s.SelectionCurrent, 0x13Fu);
    QCOMPARE(f.Selected(f.CodeMarks(), 0x2000), Range(0x120, 0x13F));
    QCOMPARE(f.view->TopRow(), 0x12u);
  }

  // The main menu's fill (32782) and the editor's (32819) open the same
  // dialog; 0..5 with 123456 and the three-byte pattern gives 56 34 12 56 34
  // 12, leaves the marks alone and refreshes the checksum. An end beyond the
  // area keeps the dialog open and fills nothing.
  void FillThreeBytePattern_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("main menu") << cmd::kFillBlock;
    QTest::newRow("hex editor") << cmd::kEditorFillBlock;
  }
  void FillThreeBytePattern() {
    QFETCH(int, command);
    Fixture f(ByteChip());
    f.drivers.push_back([&f](QDialog& d) {
      QCOMPARE(Control<QLineEdit>(&d, CFillBlockDlg::kStartId)->text(), QStringLiteral("00000000"));
      QCOMPARE(Control<QLineEdit>(&d, CFillBlockDlg::kEndId)->text(), QStringLiteral("00001FFF"));
      QCOMPARE(Control<QLineEdit>(&d, CFillBlockDlg::kValueId)->text(), QStringLiteral("FF"));
      QVERIFY(Control<QRadioButton>(&d, CFillBlockDlg::kOneByteId)->isChecked());
      Type(d, CFillBlockDlg::kEndId, QStringLiteral("2000"));
      ClickOk(d);
      QVERIFY(d.isVisible());
      QCOMPARE(f.notifier.messages, std::vector<std::string>{"Out of Address of the device!"});
      QCOMPARE(int(f.Code()[0]), 0xFF);
      Type(d, CFillBlockDlg::kStartId, QStringLiteral("0"));
      Type(d, CFillBlockDlg::kEndId, QStringLiteral("5"));
      Type(d, CFillBlockDlg::kValueId, QStringLiteral("123456"));
      QTest::mouseClick(Control(&d, CFillBlockDlg::kThreeBytesId), Qt::LeftButton);
      ClickOk(d);
    });
    f.view->OnCommand(command);
    QCOMPARE(f.dialogs, std::vector<int>{CFillBlockDlg::kDialogId});
    QCOMPARE(f.left_open, std::vector<bool>{false});
    const std::vector<std::uint8_t> head(f.Code(), f.Code() + 7);
    QCOMPARE(head, (std::vector<std::uint8_t>{0x56, 0x34, 0x12, 0x56, 0x34, 0x12, 0xFF}));
    QCOMPARE(std::count(f.CodeMarks(), f.CodeMarks() + 0x2000, 0), std::ptrdiff_t{0x2000});
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));
    QCOMPARE(Control<QLabel>(f.view.get(), view_ids::kChecksumText)->text(),
             Qs(FormatBufferSum(ComputeBufferSum(f.workbench.buffers, f.workbench.chip))));
  }

  // The fill dialog starts on the active area's region, hides the regions
  // the chip lacks, names the third one after the chip, and in the word
  // layout offers FFFF with the two-byte pattern over word addresses.
  void FillDialogSetUp_data() {
    QTest::addColumn<SelectedChip>("chip");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("data_shown");
    QTest::addColumn<bool>("third_shown");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("pattern");

    SelectedChip mcu = test::MakeChip("AT89S52", 2, 1, 0x2000, 0x800);
    mcu.data_size = 0x100;
    mcu.extra_size = 0x40;
    SelectedChip avr = mcu;
    avr.protocol = 7;
    QTest::newRow("encryption table, extra area")
        << mcu << int(kAreaExtra) << CFillBlockDlg::kThirdRadioId << true << true << "Encry.Tab"
        << "0000003F"
        << "FF" << CFillBlockDlg::kOneByteId;
    QTest::newRow("user row, data area")
        << avr << int(kAreaData) << CFillBlockDlg::kDataRadioId << true << true << "User.Row"
        << "000000FF"
        << "FF" << CFillBlockDlg::kOneByteId;
    QTest::newRow("words, code only")
        << test::MakeChip("PIC16F84A", 2, 40, 0x1000, kWordLayout) << int(kAreaCode)
        << CFillBlockDlg::kCodeRadioId << false << false << "User.Row"
        << "000007FF"
        << "FFFF" << CFillBlockDlg::kTwoBytesId;
  }
  void FillDialogSetUp() {
    QFETCH(SelectedChip, chip);
    QFETCH(int, area);
    Fixture f(chip);
    f.view->SwitchArea(area);
    f.drivers.push_back([](QDialog& d) {
      QFETCH(int, checked);
      QVERIFY(Control<QRadioButton>(&d, checked)->isChecked());
      QTEST(Control(&d, CFillBlockDlg::kDataRadioId)->isVisibleTo(&d), "data_shown");
      QTEST(Control(&d, CFillBlockDlg::kThirdRadioId)->isVisibleTo(&d), "third_shown");
      QTEST(Control<QRadioButton>(&d, CFillBlockDlg::kThirdRadioId)->text(), "third");
      QTEST(Control<QLineEdit>(&d, CFillBlockDlg::kEndId)->text(), "end");
      QTEST(Control<QLineEdit>(&d, CFillBlockDlg::kValueId)->text(), "value");
      QFETCH(int, pattern);
      QVERIFY(Control<QRadioButton>(&d, pattern)->isChecked());
      QCOMPARE(d.windowTitle(), QStringLiteral("Fill block"));
      ClickCancel(d);
    });
    f.view->OnCommand(cmd::kFillBlock);
    QCOMPARE(f.dialogs, std::vector<int>{CFillBlockDlg::kDialogId});
  }

  // Save block as text: without a block only the message; with a block of
  // 20 bytes the text-file dialog and a file of one 16-byte line and one
  // 4-byte line, CR LF at each end.
  void SaveBlockAsText20Bytes() {
    Fixture f(ByteChip());
    f.view->OnCommand(cmd::kSaveBlockText);
    QVERIFY(f.dialogs.empty());
    QCOMPARE(f.notifier.messages.size(), std::size_t{1});
    QCOMPARE(f.notifier.messages[0], std::string(Pick(texts::kDefineBlockFirst, kLanguageEnglish)));

    for (std::uint32_t i = 0; i < 0x100; ++i) f.Code()[i] = static_cast<std::uint8_t>(i);
    f.workbench.hex_editor.BlockSelected = true;
    f.workbench.hex_editor.SelectionAnchor = 0x23;  // dragged backwards
    f.workbench.hex_editor.SelectionCurrent = 0x10;
    const QString path = f.dir.filePath(QStringLiteral("block.txt"));
    f.drivers.push_back([&](QDialog& d) {
      auto* files = qobject_cast<QFileDialog*>(&d);
      QVERIFY(files != nullptr);
      QCOMPARE(files->nameFilters(), QStringList{QStringLiteral("Text Files(*.txt)")});
      QCOMPARE(files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("*.txt"));
      files->setDirectory(f.dir.path());
      ChooseFile(d, QStringLiteral("block.txt"));
    });
    f.view->OnCommand(cmd::kSaveBlockText);
    QCOMPARE(f.left_open, std::vector<bool>{false});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F \r\n20 21 22 23 \r\n"));
    QCOMPARE(f.notifier.messages.size(), std::size_t{1});
  }

  // A file that cannot be written is reported rather than passed over.
  void SaveBlockAsTextReportsFailure() {
    Fixture f(ByteChip());
    f.workbench.hex_editor.BlockSelected = true;
    // The dialog only collects the name: a folder that does not exist is
    // chosen here without going through Qt's own checks.
    f.view->EditCommands()->SetRunner([&](QDialog& d) {
      qobject_cast<QFileDialog*>(&d)->selectFile(f.dir.filePath(QStringLiteral("missing/block.txt")));
      return int(QDialog::Accepted);
    });
    f.view->OnCommand(cmd::kSaveBlockText);
    QCOMPARE(f.notifier.messages,
             std::vector<std::string>{"Save file error! " +
                                      f.dir.filePath(QStringLiteral("missing/block.txt")).toStdString() +
                                      ": No such file or directory"});
    QVERIFY(!QFile::exists(f.dir.filePath(QStringLiteral("missing"))));
  }

  // Under a protected project every command but save block as text says so
  // and changes nothing (no dialog, no cleared byte); save block as text
  // still opens its file dialog.
  void ProtectedProjectRefuses_data() {
    QTest::addColumn<int>("command");
    for (int command :
         {cmd::kFind, cmd::kFindNext, cmd::kGoTo, cmd::kDefineBlock, cmd::kFillBlock, cmd::kEditorFillBlock,
          cmd::kClearCurrentBuffer, cmd::kEditorClearCurrentBuffer, cmd::kClearAllBuffers}) {
      QTest::newRow(QByteArray::number(command).constData()) << command;
    }
  }
  void ProtectedProjectRefuses() {
    QFETCH(int, command);
    Fixture f(ByteChip());
    f.workbench.ProjectOpen = true;
    f.workbench.ProjectProtected = true;
    f.workbench.hex_editor.SearchText = "00";
    f.workbench.hex_editor.BlockSelected = true;
    f.Code()[1] = 0x00;
    f.view->OnCommand(command);
    QVERIFY(f.dialogs.empty());
    QCOMPARE(f.notifier.messages,
             std::vector<std::string>{"The project is protected, this Operation is disable!"});
    QCOMPARE(int(f.Code()[1]), 0x00);
    QCOMPARE(f.workbench.hex_editor.CurrentAddress, 0u);
    QVERIFY(f.Selected(f.CodeMarks(), 0x2000).empty());

    f.notifier.messages.clear();
    f.view->OnCommand(cmd::kSaveBlockText);
    QCOMPARE(f.dialogs, std::vector<int>{-1});
    QVERIFY(f.notifier.messages.empty());
  }

  // The editor's own clear-current-buffer item clears the shown area like
  // the main menu's.
  void EditorClearCurrentBuffer() {
    SelectedChip chip = ByteChip();
    chip.data_size = 0x100;
    Fixture f(chip);
    f.view->SwitchArea(kAreaData);
    f.workbench.buffers.DataBuffer.data()[5] = 0x12;
    f.workbench.buffers.DataMarks.data()[5] = kMarkChanged;
    f.Code()[5] = 0x12;
    f.view->OnCommand(cmd::kEditorClearCurrentBuffer);
    QCOMPARE(int(f.workbench.buffers.DataBuffer.data()[5]), 0xFF);
    QCOMPARE(int(f.workbench.buffers.DataMarks.data()[5]), 0);
    QCOMPARE(int(f.Code()[5]), 0x12);
    QVERIFY(f.notifier.messages.empty());
  }

  // The configuration area has no hex view: the commands open nothing and
  // say nothing there.
  void ConfigurationAreaIgnoresCommands() {
    SelectedChip chip = ByteChip();
    chip.config_kind = 0x80;
    Fixture f(chip);
    f.view->SwitchArea(kAreaConfig);
    f.workbench.hex_editor.BlockSelected = true;
    for (int command : {cmd::kFind, cmd::kFindNext, cmd::kGoTo, cmd::kDefineBlock, cmd::kFillBlock,
                        cmd::kEditorFillBlock, cmd::kSaveBlockText}) {
      f.view->OnCommand(command);
    }
    QVERIFY(f.dialogs.empty());
    QVERIFY(f.notifier.messages.empty());
  }

  // In Chinese the dialogs take their captions from the same tables.
  void DialogsInChinese_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("title");
    QTest::newRow("find") << cmd::kFind << QStringLiteral("查找");
    QTest::newRow("go to") << cmd::kGoTo << QStringLiteral("转到");
    QTest::newRow("block define") << cmd::kDefineBlock << QStringLiteral("块定义");
    QTest::newRow("fill") << cmd::kFillBlock << QStringLiteral("填充块");
  }
  void DialogsInChinese() {
    QFETCH(int, command);
    Fixture f(ByteChip());
    f.workbench.LanguageFlag = kLanguageChinese;
    f.drivers.push_back([](QDialog& d) {
      QTEST(d.windowTitle(), "title");
      QCOMPARE(Control<QAbstractButton>(&d, kOkButtonId)->text(), QStringLiteral("确定"));
      QCOMPARE(Control<QAbstractButton>(&d, kCancelButtonId)->text(), QStringLiteral("取消"));
      ClickCancel(d);
    });
    f.view->OnCommand(command);
    QCOMPARE(f.left_open, std::vector<bool>{false});
  }

  // Without a chip every area is empty: go to and fill refuse any address
  // and find finds nothing, without reading or writing outside the buffers.
  void EmptyAreaRefusesEverything() {
    Fixture f(test::MakeChip("", 0, 0, 0));
    const auto refused = [&f](int field) {
      return [&f, field](QDialog& d) {
        Type(d, field, QStringLiteral("0"));
        ClickOk(d);
        QVERIFY(d.isVisible());
        QCOMPARE(f.notifier.messages.back(), std::string("Out of Address of the device!"));
        ClickCancel(d);
      };
    };
    f.drivers.push_back(refused(CGotoDlg::kAddressId));
    f.drivers.push_back(refused(CFillBlockDlg::kEndId));
    f.view->OnCommand(cmd::kGoTo);
    f.view->OnCommand(cmd::kFillBlock);
    f.workbench.hex_editor.SearchText = "FF";
    f.view->OnCommand(cmd::kFindNext);
    QCOMPARE(f.notifier.messages.back(), std::string("The HEX  can't be found : FF"));
    QCOMPARE(f.notifier.messages.size(), std::size_t{3});
  }

  // In the main window the keys pressed in the buffer list reach the
  // commands (and are not ambiguous with any of the window's): Ctrl+F,
  // Ctrl+G and Ctrl+B open their dialogs, F3 finds the next occurrence.
  void ListShortcutsInWindow() {
    QTemporaryDir dir;
    Workbench workbench;
    RecordingNotifier notifier;
    test::FakeCatalogue catalogue;
    const ChipLocation at = catalogue.Add("MAKER", ByteChip());
    CMainFrame frame(workbench, &catalogue, notifier, dir.path().toStdString());
    workbench.settings.selected_mfc = at.mfc;
    workbench.settings.selected_chip = at.chip;
    frame.View()->ApplyChipChange(false);
    std::vector<int> opened;
    frame.View()->EditCommands()->SetRunner([&](QDialog& d) {
      opened.push_back(ControlId(&d));
      return int(QDialog::Rejected);
    });
    frame.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QWidget* list = frame.View()->BufferList();
    list->setFocus();

    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(opened,
             (std::vector<int>{CFindDlg::kDialogId, CGotoDlg::kDialogId, CBlockDefineDlg::kDialogId}));

    workbench.buffers.CodeBuffer.data()[0x77] = 0x5A;
    workbench.hex_editor.SearchText = "5A";
    QTest::keyClick(list, Qt::Key_F3);
    QCOMPARE(workbench.hex_editor.CurrentAddress, 0x77u);
    QCOMPARE(frame.CurrentAddress(), 0x77u);
  }
};

QTEST_MAIN(EditDialogsTest)
#include "edit_dialogs_test.moc"
