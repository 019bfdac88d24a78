// Projects through the real window: a protected project built with Save As
// and its attribute dialog, shown in the view (caption, description, project
// time, the protected mode's disabled controls and notice), closed, opened
// again through the password dialog, refusing every buffer command while
// Program still programs the emulated chip from it; an unprotected project
// brings its options back; the dialogs keep open on wrong input; Chinese
// texts; a chip chosen by the user ends the project; message 8076 rewrites
// the serial block.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/catalogue/catalogue.h"
#include "core/link/identity.h"
#include "core/projects/project_layout.h"
#include "core/serials/serial_settings.h"
#include "core/shell/command_ids.h"
#include "core/shell/settings.h"
#include "emulated_workbench.h"
#include "fake_catalogue.h"
#include "gui/editing/edit_dialog_frame.h"
#include "gui/operations/operation_dlg.h"
#include "gui/operations/operation_opener.h"
#include "gui/projects/password_dlg.h"
#include "gui/projects/project_attr_dlg.h"
#include "gui/projects/project_commands.h"
#include "gui/shell/controls.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

using Driver = std::function<void(QDialog&)>;
const char* const kProtectedText = "The project is protected, this Operation is disable!";

template <class W = QWidget>
W* Control(const QWidget* root, int id) {
  return qobject_cast<W*>(FindControl(root, id));
}

void Type(QDialog& dialog, int id, const QString& text) {
  auto* edit = Control<QLineEdit>(&dialog, id);
  QVERIFY(edit != nullptr);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  // Key clicks know ASCII only; other text arrives as an input method would send it.
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QTest::keyClicks(edit, text);
  } else {
    edit->insert(text);
  }
}
void ClickOk(QDialog& dialog) { QTest::mouseClick(Control(&dialog, kOkButtonId), Qt::LeftButton); }

// The attribute dialog in new-project mode, filled as a user would.
Driver NewAttributes(const QString& description, bool protect, const QString& password,
                     const QString& repeat) {
  return [=](QDialog& dialog) {
    QCOMPARE(ControlId(&dialog), CProjectAttrDlg::kDialogId);
    Type(dialog, CProjectAttrDlg::kDescriptionId, description);
    auto* box = Control<QCheckBox>(&dialog, CProjectAttrDlg::kProtectionId);
    if (box->isChecked() != protect) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    Type(dialog, CProjectAttrDlg::kPasswordId, password);
    Type(dialog, CProjectAttrDlg::kRepeatId, repeat);
    ClickOk(dialog);
  };
}

Driver Password(const QString& text) {
  return [=](QDialog& dialog) {
    QCOMPARE(ControlId(&dialog), CPasswordDlg::kDialogId);
    Type(dialog, CPasswordDlg::kPasswordId, text);
    ClickOk(dialog);
  };
}

// AT28C256 from the real catalogue: 32 KiB EEPROM with data protection options.
SelectedChip Eeprom() {
  static SilentNotifier silent;
  static std::unique_ptr<Catalogue> catalogue = Catalogue::Load(silent, kLanguageEnglish);
  if (!catalogue) return {};
  const auto where = catalogue->FindChip("AT28C256", nullptr);
  return where ? *catalogue->Record(*where) : SelectedChip{};
}

// The main window on one in-process emulated programmer holding `chip`.
struct ProjectWindow : test::EmulatedWorkbench {
  QTemporaryDir dir;
  test::FakeCatalogue catalogue;
  std::unique_ptr<CMainFrame> frame;
  std::vector<Driver> drivers;  // one per dialog, in order
  std::vector<int> dialogs;     // control ids of the dialogs shown
  std::vector<bool> left_open;  // still shown when its driver ended
  std::optional<QString> path;  // what the file dialogs answer

  explicit ProjectWindow(const SelectedChip& chip = Eeprom()) : EmulatedWorkbench(chip) {
    frame = std::make_unique<CMainFrame>(wb, &catalogue, notifier, dir.path().toStdString());
    test::SelectInView(*View(), wb, catalogue, chip, "ATMEL");
    catalogue.Add("ATMEL", test::MakeChip("AT28C64B", 1, 3, 0x2000, 0x10));
    Projects()->SetRunner([this](QDialog& dialog) {
      dialogs.push_back(ControlId(&dialog));
      dialog.show();
      if (drivers.size() >= dialogs.size()) drivers[dialogs.size() - 1](dialog);
      left_open.push_back(dialog.isVisible());
      if (dialog.isVisible()) dialog.reject();
      return dialog.result();
    });
    Projects()->SetPathAsker([this](const FileDialogRequest&) -> std::optional<FileDialogChoice> {
      if (!path) return std::nullopt;
      return FileDialogChoice{*path, 1};
    });
    Projects()->SetClock([] {
      std::tm t{};
      t.tm_year = 124;
      t.tm_mon = 4;
      t.tm_mday = 6;
      t.tm_hour = 7;
      t.tm_min = 8;
      return t;
    });
    notifier.messages.clear();
  }

  CTavoloView* View() const { return frame->View(); }
  CProjectCommands* Projects() const { return View()->ProjectCommands(); }
  // Through the menu: a disabled item does nothing.
  void Trigger(int id) { frame->Command(id)->trigger(); }
  QString Shown(int id) const {
    QWidget* w = FindControl(View(), id);
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
  }
  bool Enabled(int id) const { return FindControl(View(), id)->isEnabled(); }
  bool Ticked(int id) const { return Control<QAbstractButton>(View(), id)->isChecked(); }
  void Fill(std::uint8_t seed) {
    for (std::uint32_t i = 0; i < wb.chip.code_size; ++i)
      wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i * 5 + seed);
    ShowBufferSum(wb.buffers, wb.chip);
    View()->RefreshBufferView();
  }
  std::string File() const { return dir.filePath("line.mpj").toStdString(); }
};

// The serial-number settings a project file holds at offset 428.
SerialSettings SerialBlockOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<std::uint8_t, kSerialSettingsSize> block{};
  in.seekg(428);
  in.read(reinterpret_cast<char*>(block.data()), block.size());
  return DecodeSerialSettings(block);
}

constexpr int kLocked[] = {view_ids::kCodeRadio,  view_ids::kDataRadio,      view_ids::kConfigRadio,
                           view_ids::kExtraRadio, view_ids::kUnprotectFirst, view_ids::kProtectAfter,
                           view_ids::kList,       view_ids::kScroll,         view_ids::kConfigFrame};

}  // namespace

class ProjectWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ProtectedProjectFromSaveAsToProgramming() {
    ProjectWindow w;
    w.Fill(1);
    const std::vector<std::uint8_t> image(w.wb.buffers.CodeBuffer.data(),
                                          w.wb.buffers.CodeBuffer.data() + 0x8000);
    QVERIFY(!w.frame->Command(cmd::kProjectClose)->isEnabled());

    // Save As: the attribute dialog makes it a protected project.
    w.path = w.dir.filePath("line");
    w.drivers = {NewAttributes("Line 3", true, "pw12", "pw12")};
    w.Trigger(cmd::kProjectSaveAs);
    QCOMPARE(w.notifier.messages, std::vector<std::string>{"File has been saved to:" + w.File()});
    QVERIFY(w.wb.ProjectOpen && w.wb.ProjectProtected);
    QCOMPARE(w.Shown(view_ids::kInfoGroup), "Project: " + QString::fromStdString(w.File()));
    QCOMPARE(w.Shown(view_ids::kCapacityLabel), QString("Descrip.:"));
    QCOMPARE(w.Shown(view_ids::kCapacityText), QString("Line 3"));
    QCOMPARE(w.Shown(view_ids::kTimeText), QString("2024-05-06 07:08"));
    for (int id : kLocked) QVERIFY2(!w.Enabled(id), qPrintable(QString::number(id)));
    auto* notice = Control<QLabel>(w.View(), view_ids::kProtectedNotice);
    QVERIFY(notice->isVisibleTo(w.View()));
    QCOMPARE(notice->text(), QString("Protected project: some functions are disabled"));
    QVERIFY(w.frame->Command(cmd::kProjectClose)->isEnabled());
    QVERIFY(w.frame->Command(cmd::kProjectAttributes)->isEnabled());

    // Close: blank buffers, the chip texts and every control back.
    w.Trigger(cmd::kProjectClose);
    QVERIFY(!w.wb.ProjectOpen);
    QCOMPARE(int(w.wb.buffers.CodeBuffer[0x100]), 0xFF);
    QCOMPARE(w.Shown(view_ids::kInfoGroup), QString("Chip Information"));
    QCOMPARE(w.Shown(view_ids::kCapacityLabel), QString("Capacity:"));
    QCOMPARE(w.Shown(view_ids::kTimeText), QString());
    for (int id : {view_ids::kCodeRadio, view_ids::kList, view_ids::kScroll, view_ids::kUnprotectFirst})
      QVERIFY(w.Enabled(id));
    QVERIFY(!notice->isVisibleTo(w.View()));
    QVERIFY(!w.frame->Command(cmd::kProjectClose)->isEnabled());

    // Open: a wrong password keeps the dialog open with its message.
    w.notifier.messages.clear();
    w.dialogs.clear();
    w.left_open.clear();
    w.path = QString::fromStdString(w.File());
    w.drivers = {Password("PW12")};
    w.Trigger(cmd::kProjectOpen);
    QCOMPARE(w.left_open, std::vector<bool>{true});
    QCOMPARE(w.notifier.messages, std::vector<std::string>{"Wrong password, please try again!"});
    QVERIFY(!w.wb.ProjectOpen);
    w.dialogs.clear();
    w.drivers = {Password("pw12")};
    w.Trigger(cmd::kProjectOpen);
    QVERIFY(w.wb.ProjectOpen && w.wb.ProjectProtected);
    QVERIFY(std::equal(image.begin(), image.end(), w.wb.buffers.CodeBuffer.data()));
    for (int id : kLocked) QVERIFY(!w.Enabled(id));

    // Every command that would change, read back, save or copy the buffers says why.
    w.notifier.messages.clear();
    w.wb.hex_editor.BlockSelected = true;
    for (int command : {cmd::kOpenFile, cmd::kSaveFile, cmd::kCopy, cmd::kPaste, cmd::kFind, cmd::kFindNext,
                        cmd::kGoTo, cmd::kDefineBlock, cmd::kFillBlock, cmd::kClearCurrentBuffer,
                        cmd::kClearAllBuffers, cmd::kRead, cmd::kProjectSaveAs}) {
      w.View()->OnCommand(command);
    }
    QCOMPARE(w.notifier.messages, std::vector<std::string>(13, kProtectedText));
    w.notifier.messages.clear();
    w.Trigger(cmd::kProjectSave);
    QCOMPARE(w.notifier.messages.size(), std::size_t{1});
    QVERIFY(w.notifier.messages[0].starts_with("The roject is protected,This operation is disable!\n"));
    QVERIFY(std::equal(image.begin(), image.end(), w.wb.buffers.CodeBuffer.data()));

    // Programming stays allowed, and programs the project's image.
    auto* opener = w.View()->findChild<COperationOpener*>();
    QVERIFY(opener != nullptr);
    bool stopped = true;
    opener->SetRunner([&](COperationDlg& dialog) {
      QSignalSpy finished(&dialog, &COperationDlg::OperationFinished);
      dialog.show();
      Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
      if (finished.wait(30000)) stopped = finished.first().first().toBool();
    });
    w.Trigger(cmd::kProgram);
    QVERIFY(!stopped);
    // A copy taken under the emulator's lock.
    const std::vector<std::uint8_t> chip =
        w.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.area(emu::Area::kCode); });
    QVERIFY(std::equal(image.begin(), image.end(), chip.begin()));
  }

  // Chips numbered from a project: after each one the project's file keeps
  // the next number (message 8076 through the view), config.dat does not.
  void NumberedChipsKeepTheirNextNumberInTheProject() {
    ProjectWindow w;
    w.Fill(3);
    SerialSettings& serial = w.wb.settings.serial;
    serial.enabled = 1;
    serial.mfc_index = w.wb.settings.selected_mfc;
    serial.chip_index = w.wb.settings.selected_chip;
    serial.code = kSerialCodeAscii;
    serial.increment_format = kSerialFormatDecimal;
    serial.length = 4;
    serial.start_address = 0x100;
    serial.from_high_address = 1;
    serial.SetCurrentValue("0500");
    serial.SetRecordFile(w.dir.filePath("serials.txt").toStdString());
    auto* box = Control<QAbstractButton>(w.View(), view_ids::kSerial);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    QVERIFY(box->isChecked());
    w.path = w.dir.filePath("line");
    w.drivers = {NewAttributes("numbered", false, "", "")};
    w.Trigger(cmd::kProjectSaveAs);
    QVERIFY(w.wb.ProjectOpen);
    QVERIFY(w.wb.project.header.options().auto_serial);
    ConfigFile before;
    LoadConfig(w.dir.path().toStdString(), before);

    auto* opener = w.View()->findChild<COperationOpener*>();
    bool stopped = true;
    opener->SetRunner([&](COperationDlg& dialog) {
      QSignalSpy finished(&dialog, &COperationDlg::OperationFinished);
      dialog.show();
      Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
      if (finished.wait(30000)) stopped = finished.first().first().toBool();
    });
    // The increment keeps the number as it counts: "0500", then "501", "502".
    for (const char* next : {"501", "502"}) {
      w.Trigger(cmd::kProgram);
      QVERIFY(!stopped);
      QTRY_COMPARE(SerialBlockOf(w.File()).CurrentValue(), std::string(next));
    }
    // A copy taken under the emulator's lock.
    const std::vector<std::uint8_t> chip =
        w.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.area(emu::Area::kCode); });
    QCOMPARE(std::string(chip.begin() + 0x100, chip.begin() + 0x104), std::string("0501"));
    ConfigFile after;
    LoadConfig(w.dir.path().toStdString(), after);
    QVERIFY(after.serial == before.serial);
  }

  void AttributeDialogStaysOpenOnMismatchedPasswords() {
    ProjectWindow w;
    w.path = w.dir.filePath("line");
    w.drivers = {NewAttributes("x", false, "abc", "abd")};
    w.Trigger(cmd::kProjectSaveAs);
    QCOMPARE(w.left_open, std::vector<bool>{true});
    QCOMPARE(w.notifier.messages,
             std::vector<std::string>{"Enter two passwords do not match, please re-enter password! "});
    QVERIFY(!QFile::exists(QString::fromStdString(w.File())));
    QVERIFY(!w.wb.ProjectOpen);
  }

  // An unprotected project keeps the view's options, range and interface
  // and gives them back when it is opened.
  void OptionsComeBackWithTheProject() {
    ProjectWindow w;
    auto click = [&](int id) {
      auto* b = Control<QAbstractButton>(w.View(), id);
      QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    };
    click(view_ids::kVerify);      // verify off
    click(view_ids::kBlankCheck);  // blank check on
    click(view_ids::kRangePart);   // part
    auto* end = Control<QLineEdit>(w.View(), view_ids::kRangeEnd);
    end->selectAll();
    QTest::keyClicks(end, "3ff");
    w.path = w.dir.filePath("line.mpj");
    w.drivers = {NewAttributes("opts", false, "", "")};
    w.Trigger(cmd::kProjectSaveAs);
    QVERIFY(w.wb.ProjectOpen);
    QVERIFY(!w.wb.project.header.HasPassword());
    w.Trigger(cmd::kProjectClose);
    w.View()->ApplyChipChange(true);  // the chip's defaults: verify on, whole range
    click(view_ids::kBlankCheck);     // which the chip change leaves alone
    QVERIFY(w.Ticked(view_ids::kVerify) && !w.Ticked(view_ids::kBlankCheck) && w.Ticked(view_ids::kRangeAll));

    w.dialogs.clear();
    w.Trigger(cmd::kProjectOpen);
    QVERIFY(w.dialogs.empty());  // no password, no dialog
    QVERIFY(w.wb.ProjectOpen && !w.wb.ProjectProtected);
    QVERIFY(!w.Ticked(view_ids::kVerify) && w.Ticked(view_ids::kBlankCheck) &&
            w.Ticked(view_ids::kRangePart));
    QCOMPARE(end->text(), QString("000003FF"));
    QVERIFY(end->isEnabled());
    for (int id : kLocked) QVERIFY(w.Enabled(id) || FindControl(w.View(), id)->isHidden());
    QVERIFY(!Control<QLabel>(w.View(), view_ids::kProtectedNotice)->isVisibleTo(w.View()));
  }

  void ChineseTextsAndAChipChoiceEndsTheProject() {
    ProjectWindow w;
    w.frame->SetLanguage(kLanguageChinese);
    w.wb.settings.serial.SetCurrentValue("1111");
    w.path = w.dir.filePath("line");
    w.drivers = {NewAttributes(QString::fromUtf8("三号线"), true, "pw", "pw")};
    w.Trigger(cmd::kProjectSaveAs);
    QCOMPARE(w.notifier.messages, std::vector<std::string>{"文件已保存到：" + w.File()});
    QCOMPARE(w.Shown(view_ids::kInfoGroup), QString::fromUtf8("工程：") + QString::fromStdString(w.File()));
    QCOMPARE(w.Shown(view_ids::kCapacityLabel), QString::fromUtf8("描述:"));
    QCOMPARE(w.Shown(view_ids::kCapacityText), QString::fromUtf8("三号线"));
    // The language switch keeps the project's texts.
    w.frame->SetLanguage(kLanguageEnglish);
    QCOMPARE(w.Shown(view_ids::kCapacityLabel), QString("Descrip.:"));

    // The serial settings go into the file after each numbered chip (8076) ...
    w.wb.settings.serial.SetCurrentValue("2222");
    w.View()->SaveProjectSerial();
    QCOMPARE(SerialBlockOf(w.File()).CurrentValue(), std::string("2222"));

    // ... and a chip the user chooses ends the project and gives the settings back.
    w.View()->ChooseRecent(0);
    QVERIFY(!w.wb.ProjectOpen);
    QCOMPARE(w.wb.settings.serial.CurrentValue(), std::string("1111"));
    QCOMPARE(w.Shown(view_ids::kInfoGroup), QString("Chip Information"));
    for (int id : {view_ids::kCodeRadio, view_ids::kList, view_ids::kScroll}) QVERIFY(w.Enabled(id));
    QVERIFY(!Control<QLabel>(w.View(), view_ids::kProtectedNotice)->isVisibleTo(w.View()));
  }
};

QTEST_MAIN(ProjectWindowTest)
#include "project_window_test.moc"
