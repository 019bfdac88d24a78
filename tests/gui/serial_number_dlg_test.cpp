// The serial-number dialog through its controls: the mode panels and the
// area radios that follow the chip, the edit rules with their messages,
// Save (validation, the chip's place, config.dat), Test (one serial number
// into the buffers, shown by the view; a library's regions in turn), the
// record-file chooser and the library list; and the main view's command
// 32807 and box 1041 on top of it.
#include "gui/serials/serial_number_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/buffers/buffers.h"
#include "core/shell/chip_selection.h"
#include "core/shell/command_ids.h"
#include "fake_catalogue.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;
using D = CSerialNumberDlg;

namespace {

// A byte chip with a data area and a user ID but no user row.
SelectedChip DataChip() {
  SelectedChip chip = test::MakeChip("AT89C51ID", 2, 1, 0x1000, chip_flags::kUserIdArea);
  chip.data_size = 0x80;
  return chip;
}

// A workbench with a chip selected but no dialog yet: a test changes the settings or the language
// first and then calls Open. The dialog is declared last so that it is destroyed first, while the
// workbench and notifier it was given still exist.
struct Fixture {
  explicit Fixture(const SelectedChip& chip = DataChip()) {
    // The user directory starts empty, so macserial.so can only be listed from the examples; a
    // test can drop its own library into user_dir.
    workbench.serials.library_dirs = {user_dir.path().toStdString(), BRENVO_SERIAL_EXAMPLES};
    // Waits return at once, so nothing that sleeps through this hook slows the tests.
    workbench.serials.sleep = [](std::chrono::milliseconds) {};
    SelectChip(workbench, chip);
    // Recognisable indices: Save must stamp exactly 2 and 5 into the serial settings.
    workbench.settings.selected_mfc = 2;
    workbench.settings.selected_chip = 5;
  }
  void Open() { dialog = std::make_unique<CSerialNumberDlg>(workbench, notifier, dir.path().toStdString()); }
  template <class W = QWidget>
  W* Control(int id) const {
    // Null means the control is not there or is not a W; the mode tests use this to see that a
    // panel is gone.
    return qobject_cast<W*>(FindControl(dialog.get(), id));
  }
  // Types into a line edit as the user would (textEdited fires).
  void Type(int id, const QString& text) {
    auto* edit = Control<QLineEdit>(id);
    edit->setFocus();
    // With everything selected the first key replaces the old text. The edit rules then run on
    // each key, so a text can be refused part of the way through.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  QTemporaryDir dir, user_dir;
  Workbench workbench;
  RecordingNotifier notifier;
  std::unique_ptr<CSerialNumberDlg> dialog;
};

}  // namespace

// Each test builds its own workbench, notifier and temporary directories, so no setting or message
// carries over from one to the next.
class SerialNumberDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ModePanelsAndAreaRadiosFollowTheChip() {
    Fixture f;
    f.workbench.settings.serial.area = kSerialAreaUserRow;  // the chip has no user row
    f.Open();
    QVERIFY(f.Control<QRadioButton>(D::kIncrementRadioId)->isChecked());
    QVERIFY(f.Control<QRadioButton>(D::kCodeRadioId)->isChecked());  // fell back to CODE
    QVERIFY(f.Control<QRadioButton>(D::kDataRadioId)->isEnabled());
    QVERIFY(!f.Control<QRadioButton>(D::kUserRowRadioId)->isEnabled());
    QVERIFY(f.Control<QRadioButton>(D::kUserIdRadioId)->isEnabled());
    QCOMPARE(f.Control<QRadioButton>(D::kUserRowRadioId)->text(),
             QStringLiteral("Encryption.TB"));  // protocol 1
    for (int id : {D::kStartEditId, D::kLengthEditId, D::kValueEditId, D::kStepEditId, D::kCodeHexId,
                   D::kCodeAsciiId, D::kFormatHexId, D::kFormatDecId, D::kFromHighId}) {
      // The id goes into the failure text, since the loop would otherwise not tell which control
      // was missing.
      QVERIFY2(f.Control(id) != nullptr, qPrintable(QString::number(id)));
    }
    QCOMPARE(f.Control<QLineEdit>(D::kStartEditId)->text(), QStringLiteral("00000000"));
    QCOMPARE(f.Control<QLineEdit>(D::kLengthEditId)->text(), QStringLiteral("08"));
    QCOMPARE(f.Control<QLineEdit>(D::kValueEditId)->text(), QStringLiteral("0001"));
    QCOMPARE(f.Control<QLineEdit>(D::kStartEditId)->font().family(), QStringLiteral("Times New Roman"));

    f.Control<QRadioButton>(D::kDateTimeRadioId)->click();
    // A mode change takes the old panel's controls out of the dialog instead of greying them, so
    // look a control up again after the click and do not keep a pointer across it.
    QVERIFY(f.Control(D::kCodeHexId) == nullptr);  // the increment's controls are gone
    QCOMPARE(f.Control<QRadioButton>(D::kDateFormat0Id + 3)->text(),
             QStringLiteral("YYYY-MM-DD 00:00+16 bytes Radom"));
    QVERIFY(!f.Control<QLineEdit>(D::kValueEditId)->isEnabled());  // format 0
    f.Control<QRadioButton>(D::kDateFormat0Id + 2)->click();
    // Each date format sets its own length, replacing the 8 shown before. For format 3 the label
    // gives the sum: 16 characters of YYYY-MM-DD 00:00 plus 16 random bytes make 32.
    QCOMPARE(f.Control<QLineEdit>(D::kLengthEditId)->text(), QStringLiteral("24"));
    QVERIFY(f.Control<QLineEdit>(D::kValueEditId)->isEnabled() &&
            f.Control<QLineEdit>(D::kStepEditId)->isEnabled());
    // The limit here is 8 characters, not the 2 x length of the increment mode, which would allow
    // 48.
    QCOMPARE(f.Control<QLineEdit>(D::kValueEditId)->maxLength(), 8);
    QCOMPARE(f.Control<QLineEdit>(D::kValueEditId)->text(), QStringLiteral("0001"));
    f.Control<QRadioButton>(D::kDateFormat0Id + 3)->click();
    QCOMPARE(f.Control<QLineEdit>(D::kLengthEditId)->text(), QStringLiteral("32"));
    QVERIFY(f.Control<QLineEdit>(D::kValueEditId)->text().isEmpty());
    QCOMPARE(f.dialog->Settings().CurrentValue(),
             std::string("0001"));  // emptied on screen, kept in the settings
    QCOMPARE(f.dialog->Settings().length, 32);

    f.Control<QRadioButton>(D::kRandomRadioId)->click();
    // Random still needs a place to write to but has no value to count from, so the start edit
    // stays and the value edit goes.
    QVERIFY(f.Control(D::kStartEditId) != nullptr && f.Control(D::kValueEditId) == nullptr);

    f.Control<QRadioButton>(D::kLibraryRadioId)->click();
    // All four radios are disabled in library mode, including the code, data and user ID areas
    // that this chip does have.
    for (int id : {D::kCodeRadioId, D::kDataRadioId, D::kUserRowRadioId, D::kUserIdRadioId}) {
      QVERIFY(!f.Control<QRadioButton>(id)->isEnabled());
    }
    auto* list = f.Control<QComboBox>(D::kLibraryListId);
    QVERIFY(list->findText(QStringLiteral("macserial.so")) >= 0);
    // The device line holds dashes here; with a stored library and a chip it serves the same line
    // reads [Device]24C02, as the Test case below shows.
    QCOMPARE(f.Control<QListWidget>(D::kDescriptionListId)->item(0)->text(),
             QStringLiteral("[Device]----------"));
    QVERIFY(f.Control<QLabel>(D::kLibraryNoteId)->text().contains(f.user_dir.path()));
    f.dialog->grab().save(QStringLiteral(BRENVO_ARTEFACT_DIR "/serial_number_dlg.png"));
  }

  void EditRulesSayWhyAndRepair() {
    Fixture f;
    f.Open();
    // 1, 10 and 100 pass while typing; the fourth key makes 0x1000, one past the last address
    // 0xFFF, so there is exactly one message and the start goes back to zero.
    f.Type(D::kStartEditId, QStringLiteral("1000"));  // code_size is 0x1000
    QCOMPARE(f.notifier.messages, std::vector<std::string>{"Over the chip size!"});
    QCOMPARE(f.Control<QLineEdit>(D::kStartEditId)->text(), QStringLiteral("00000000"));
    f.Type(D::kStartEditId, QStringLiteral("FF0"));
    QCOMPARE(f.dialog->Settings().start_address, 0xFF0);

    f.notifier.messages.clear();
    // 4 is accepted, then 40 exceeds 32. The repair goes to the default 8, not back to the 4 that
    // stood there before the last key.
    f.Type(D::kLengthEditId, QStringLiteral("40"));
    QCOMPARE(f.notifier.messages,
             std::vector<std::string>{"Restrict the length of the maximum value is 32 bytes !"});
    QCOMPARE(f.Control<QLineEdit>(D::kLengthEditId)->text(), QStringLiteral("8"));
    f.Type(D::kLengthEditId, QStringLiteral("2"));
    QCOMPARE(f.dialog->Settings().length, 2);

    f.notifier.messages.clear();
    // Four characters fit and the fifth is dropped with the message; what remains is turned to
    // upper case in the edit and in the settings alike.
    f.Type(D::kValueEditId, QStringLiteral("abcde"));  // 2 x L = 4 characters
    QCOMPARE(f.notifier.messages,
             std::vector<std::string>{"Length of Original serials  is not exceeded the configured!"});
    QCOMPARE(f.Control<QLineEdit>(D::kValueEditId)->text(), QStringLiteral("ABCD"));
    QCOMPARE(f.dialog->Settings().CurrentValue(), std::string("ABCD"));

    // Word-organised code: the field shows word addresses, the settings bytes.
    SelectedChip words = test::MakeChip("PIC16F84A", 2, 3, 0x800, chip_flags::kDisplayWords);
    words.data_size = 0x40;
    Fixture w(words);
    // Byte 0x40 is word 0x20, which is what the edit must show; typing 100 below goes the other
    // way and stores byte 0x200.
    w.workbench.settings.serial.start_address = 0x40;
    w.Open();
    QCOMPARE(w.Control<QLineEdit>(D::kStartEditId)->text(), QStringLiteral("00000020"));
    w.Type(D::kStartEditId, QStringLiteral("100"));
    QCOMPARE(w.dialog->Settings().start_address, 0x200);
    w.Type(D::kStartEditId, QStringLiteral("400"));  // byte 0x800 is past the chip
    QCOMPARE(w.notifier.messages, std::vector<std::string>{"Over the chip size!"});
    w.Type(D::kStartEditId, QStringLiteral("10"));
    // Word 10 is byte 0x20. The stored byte address survives the change of area and only its
    // display changes, so the same place now reads 20; it also lies inside the 0x40 data bytes.
    w.Control<QRadioButton>(D::kDataRadioId)->click();  // data addresses are bytes
    QCOMPARE(w.Control<QLineEdit>(D::kStartEditId)->text(), QStringLiteral("00000020"));
  }

  void SaveValidatesAndStoresTheChipsPlace() {
    Fixture f;
    f.Open();
    f.Control<QRadioButton>(D::kUserIdRadioId)->click();
    // Start and length each pass their own edit rule; only Save checks them together. 4 + 5 = 9
    // runs over the user ID area, while 4 + 4 = 8 below just fits.
    f.Type(D::kStartEditId, QStringLiteral("4"));
    f.Type(D::kLengthEditId, QStringLiteral("5"));
    f.Control<QPushButton>(D::kSaveId)->click();
    QCOMPARE(
        f.notifier.messages.back(),
        std::string("Serials  addresses over storage size!\nPlease reset  start address or serails length."));
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    // The dialog edits its own copy, so a refused Save must leave the workbench settings at their
    // defaults.
    QCOMPARE(f.workbench.settings.serial, SerialSettings{});  // nothing saved

    f.Type(D::kLengthEditId, QStringLiteral("4"));
    f.Control<QCheckBox>(D::kEnableId)->click();
    f.Control<QPushButton>(D::kSaveId)->click();
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    const SerialSettings& saved = f.workbench.settings.serial;
    // Save records which chip the settings were made for, taken from the current selection; the
    // main view later compares this place before it lets the serial box be ticked.
    QCOMPARE(saved.mfc_index, 2);
    QCOMPARE(saved.chip_index, 5);
    QCOMPARE(saved.area, kSerialAreaUserId);
    QVERIFY(saved.enabled == 1);
    // Reading back into an empty ConfigFile shows that Save also wrote config.dat, not only the
    // workbench.
    ConfigFile on_disk;
    QVERIFY(LoadConfig(f.dir.path().toStdString(), on_disk));
    QCOMPARE(on_disk.serial, saved);
  }

  void TestWritesOneSerialAndAsksTheViewToShowIt() {
    Fixture f;
    f.workbench.settings.serial.area = kSerialAreaData;
    f.workbench.settings.serial.start_address = 0x10;
    f.workbench.settings.serial.length = 2;
    f.Open();
    // Both spies have to be connected before the click, since the signals are emitted while it is
    // handled.
    QSignalSpy shown(f.dialog.get(), &CSerialNumberDlg::ShowBufferPositionRequested);
    QSignalSpy refreshed(f.dialog.get(), &CSerialNumberDlg::RefreshBufferViewRequested);
    f.Control<QPushButton>(D::kTestId)->click();
    // The value 0001 takes two bytes and its low byte goes to the start address, so 0x10 holds 01.
    QCOMPARE(f.workbench.buffers.DataBuffer[0x10], std::uint8_t{0x01});
    // The mark tells serial bytes from the other data, and the buffer sum is computed again
    // because the contents changed.
    QCOMPARE(f.workbench.buffers.DataMarks[0x10], kSerialMark);
    QCOMPARE(f.workbench.buffers.BufferSum, ComputeBufferSum(f.workbench.buffers, f.workbench.chip));
    // After the write the value moves on by the step, 1 + 1 = 2, and is shown without leading
    // zeros.
    QCOMPARE(f.Control<QLineEdit>(D::kValueEditId)->text(), QStringLiteral("2"));
    QCOMPARE(shown.count(), 1);
    // The signal carries the area first, 1 for data, then the byte address at which to position
    // the view.
    QCOMPARE(shown.at(0).at(0).toInt(), 1);
    QCOMPARE(shown.at(0).at(1).toUInt(), 0x10u);
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(f.workbench.settings.serial.CurrentValue(),
             std::string("0001"));  // only the dialog's copy moved

    // A library's regions are shown in turn.
    Fixture lib(test::MakeChip("AT24C02", 1, 3, 0x100));
    lib.workbench.settings.serial.mode = kSerialModeLibrary;
    lib.workbench.settings.serial.SetLibraryFile("macserial.so");
    // Twelve hex digits are a six-byte address; the settings must hold it before Open, when the
    // dialog takes its copy.
    lib.workbench.settings.serial.SetCurrentValue("001122334455");
    lib.Open();
    QCOMPARE(lib.Control<QListWidget>(D::kDescriptionListId)->item(0)->text(),
             QStringLiteral("[Device]24C02"));
    QSignalSpy regions(lib.dialog.get(), &CSerialNumberDlg::ShowBufferPositionRequested);
    // Every click writes one serial number and asks for one region to be shown, so it takes two
    // clicks to see both positions.
    lib.Control<QPushButton>(D::kTestId)->click();
    lib.Control<QPushButton>(D::kTestId)->click();
    QCOMPARE(regions.count(), 2);
    QCOMPARE(regions.at(0).at(1).toUInt(), 0xFAu);
    QCOMPARE(regions.at(1).at(1).toUInt(), 0xF9u);
    // The address starts at 0xFA, so its sixth byte is at 0xFF. The first click wrote an address
    // ending in 55, the second one ending in 56.
    QCOMPARE(lib.workbench.buffers.CodeBuffer[0xFF], std::uint8_t{0x56});  // the second address
    QVERIFY(lib.notifier.messages.empty());

    // The library does not suit another chip.
    Fixture other;
    // The same library settings over an AT89C51ID: opening the dialog stays silent and the single
    // message comes from Test.
    other.workbench.settings.serial = lib.workbench.settings.serial;
    other.Open();
    other.Control<QPushButton>(D::kTestId)->click();
    QCOMPARE(other.notifier.messages,
             std::vector<std::string>{"The current serial-number library does not suit the selected chip!"});
  }

  void LibraryListLoadsWhatIsChosen() {
    Fixture f;
    // The copied library has no EndProgAccess function. It is put in place before Open so that the
    // list already holds it.
    QVERIFY(QFile::copy(QStringLiteral(BRENVO_SERIAL_FAKES "/fake_serial_no_end_access.so"),
                        f.user_dir.filePath(QStringLiteral("broken.so"))));
    f.workbench.settings.serial.mode = kSerialModeLibrary;
    f.Open();
    auto* list = f.Control<QComboBox>(D::kLibraryListId);
    const int broken = list->findText(QStringLiteral("broken.so"));
    QVERIFY(broken >= 0);
    list->setCurrentIndex(broken);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // test emits it itself.
    Q_EMIT list->activated(broken);
    QVERIFY(f.dialog->Library() == nullptr);
    // A failed load keeps no library and puts the reason, with the name of the missing function,
    // in the description list, along with one beep.
    QVERIFY(f.Control<QListWidget>(D::kDescriptionListId)
                ->item(0)
                ->text()
                .contains(QStringLiteral("EndProgAccess")));
    QCOMPARE(f.notifier.beeps, 1);
    const int good = list->findText(QStringLiteral("macserial.so"));
    list->setCurrentIndex(good);
    Q_EMIT list->activated(good);
    QVERIFY(f.dialog->Library() != nullptr);
    QCOMPARE(f.dialog->Settings().LibraryFile(), std::string("macserial.so"));
    f.Control<QRadioButton>(D::kIncrementRadioId)->click();  // another mode lets the library go
    QVERIFY(f.dialog->Library() == nullptr);
  }

  void RecordFileChooser() {
    Fixture f;
    f.Open();
    std::optional<QString> answer = QStringLiteral("/tmp/line/serials");
    // The lambda captures answer by reference, so assigning to it changes what the next Browse
    // click gets; an empty optional stands for no record file.
    f.dialog->SetRecordFileChooser([&] { return answer; });
    f.Control<QPushButton>(D::kBrowseId)->click();
    // A path without the extension gets .txt; Record.TXT below stays as it is, so the extension is
    // compared without regard to case.
    QCOMPARE(f.Control<QLineEdit>(D::kRecordEditId)->text(), QStringLiteral("/tmp/line/serials.txt"));
    answer = QStringLiteral("/tmp/line/Record.TXT");
    f.Control<QPushButton>(D::kBrowseId)->click();
    QCOMPARE(f.dialog->Settings().RecordFile(), std::string("/tmp/line/Record.TXT"));
    answer.reset();  // "No Record"
    f.Control<QPushButton>(D::kBrowseId)->click();
    QCOMPARE(f.dialog->Settings().RecordFile(), std::string(""));
    // The path holds at most 99 characters: the hundredth key brings the message and the first 99
    // stay.
    f.Type(D::kRecordEditId, QString(100, QLatin1Char('r')));
    QVERIFY(f.notifier.messages.back().starts_with("The record file path is too long"));
    QCOMPARE(f.dialog->Settings().RecordFile(), std::string(99, 'r'));
  }

  void CaptionsInChinese() {
    Fixture f;
    f.workbench.LanguageFlag = kLanguageChinese;
    f.Open();
    QCOMPARE(f.dialog->windowTitle(), QStringLiteral("自动序列号设置"));
    QCOMPARE(f.Control<QRadioButton>(D::kIncrementRadioId)->text(), QStringLiteral("递增"));
    QCOMPARE(f.Control<QCheckBox>(D::kFromHighId)->text(), QStringLiteral("从高地址开始存放"));
    // 3 passes and 33 is the first length over the limit, so one message appears, in the language
    // of the dialog.
    f.Type(D::kLengthEditId, QStringLiteral("33"));
    QCOMPARE(f.notifier.messages, std::vector<std::string>{"序列号长度最大限制为 32 个字节！"});
  }

  void ViewCommandOpensTheDialogAndTheBoxFollowsTheSettings() {
    QTemporaryDir dir;
    Workbench workbench;
    RecordingNotifier notifier;
    test::FakeCatalogue catalogue;
    CTavoloView view(workbench, &catalogue, notifier, dir.path().toStdString());
    const ChipLocation at = catalogue.Add("ATMEL", test::MakeChip("AT28C256", 1, 3, 0x8000));
    workbench.settings.selected_mfc = at.mfc;
    workbench.settings.selected_chip = at.chip;
    view.ApplyChipChange(true);
    auto* box = qobject_cast<QCheckBox*>(FindControl(&view, view_ids::kSerial));

    // Save in the dialog with the settings enabled: the box may be ticked.
    bool opened = false;
    // OnCommand does not return until the modal dialog closes. The timer is therefore set
    // beforehand and fires inside the dialog's event loop; without it the test would hang.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CSerialNumberDlg*>(QApplication::activeModalWidget());
      opened = dialog != nullptr;
      if (!dialog) return;
      qobject_cast<QCheckBox*>(FindControl(dialog, D::kEnableId))->click();
      qobject_cast<QPushButton*>(FindControl(dialog, D::kSaveId))->click();
    });
    view.OnCommand(cmd::kSerialSettings);
    QVERIFY(opened);
    // Save stamped the settings with this manufacturer and chip, which together with the enabled
    // flag is what allows the tick below.
    QVERIFY(SerialSettingsMatch(workbench.settings.serial, at.mfc, at.chip));
    box->click();
    QVERIFY(box->isChecked());
    QVERIFY(view.ReadOperationOptions().auto_serial);
    QVERIFY(notifier.messages.empty());

    // The command unticks the box before the dialog opens (no project).
    QTimer::singleShot(0, [] {
      // Here the dialog is only cancelled, so the settings stay valid and the cleared box must
      // come from the command itself.
      if (auto* dialog = QApplication::activeModalWidget()) qobject_cast<QDialog*>(dialog)->reject();
    });
    view.OnCommand(cmd::kSerialSettings);
    QVERIFY(!box->isChecked());
    QVERIFY(!view.ReadOperationOptions().auto_serial);

    // Settings made for another chip refuse the box.
    const ChipLocation other = catalogue.Add("ATMEL", test::MakeChip("AT28C64B", 1, 3, 0x2000));
    // Only the chip index differs, the manufacturer being the same, and that is enough for the
    // settings not to match.
    workbench.settings.selected_chip = other.chip;
    view.ApplyChipChange(true);
    box->click();
    QVERIFY(!box->isChecked());
    // The notifier was still empty after the first tick, so this one message belongs to the
    // refusal.
    QCOMPARE(notifier.messages.size(), std::size_t{1});
  }
};

QTEST_MAIN(SerialNumberDlgTest)
#include "serial_number_dlg_test.moc"
