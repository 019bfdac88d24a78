// The testers' windows driven through their controls against an emulated
// programmer: the self-test dialog (a healthy run, a driver that does not
// switch, no programmer, an unplug mid-run, both languages), the serial-flash
// detection dialog (Detect builds the index and lists the candidates, a line
// chosen shows its maker and ID and enables Select, the other pin count and an
// unknown flash find nothing, a damaged index ends silently, no programmer),
// Select through the Device command making the chip the selected chip, and
// the SRAM test in the operation dialog with its relabelled boxes and a fault.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "core/catalogue/catalogue.h"
#include "core/link/identity.h"
#include "core/shell/chip_selection.h"
#include "core/shell/command_ids.h"
#include "core/testers/detect/flash_index.h"
#include "emulated_workbench.h"
#include "gui/operations/operation_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/testers/flash_detect_dlg.h"
#include "gui/testers/self_test_dlg.h"
#include "gui/testers/tester_commands.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

const Catalogue& RealCatalogue() {
  static SilentNotifier silent;
  static std::unique_ptr<Catalogue> catalogue = Catalogue::Load(silent, kLanguageEnglish);
  return *catalogue;
}

SelectedChip ChipNamed(const char* name) {
  std::string error;
  const auto where = RealCatalogue().FindChip(name, &error);
  return where ? *RealCatalogue().Record(*where) : SelectedChip{};
}

template <class W = QWidget>
W* Control(const QWidget* root, int id) {
  return qobject_cast<W*>(FindControl(root, id));
}

// One emulated programmer holding `socket` (nothing: an empty socket).
struct Bench : test::EmulatedWorkbench {
  explicit Bench(std::optional<SelectedChip> socket = std::nullopt) : EmulatedWorkbench(std::move(socket)) {}
  void Fault(const char* fault) {
    std::string error;
    const bool applied =
        emulator.With(1, [&](emu::EmulatedProgrammer& p) { return p.ApplyFault(fault, &error); });
    QVERIFY2(applied, error.c_str());
  }
  std::uint64_t Transfers() {
    return emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.transfers(); });
  }

  QTemporaryDir dir;
};

QStringList Report(const CSelfTestDlg& dialog) {
  QStringList lines;
  auto* list = Control<QListWidget>(&dialog, CSelfTestDlg::kReportId);
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// Clicks Test and waits for the verdict.
bool RunTest(CSelfTestDlg& dialog) {
  QSignalSpy finished(&dialog, &CSelfTestDlg::TestFinished);
  Control<QPushButton>(&dialog, CSelfTestDlg::kTestId)->click();
  return finished.wait(30000);
}

const QString kSuccess = "           <TEST FINISHED ......SUCCESSFUL!>";
const QString kStopped = "            <TEST STOPPED.........ERROR!..ERROR!..ERROR!..ERROR!>";

QStringList ModelLines(const CFlashDetectDlg& dialog) {
  QStringList lines;
  auto* list = Control<QComboBox>(&dialog, CFlashDetectDlg::kModelListId);
  for (int i = 0; i < list->count(); ++i) lines << list->itemText(i);
  return lines;
}
QString Text(const QWidget* root, int id) { return Control<QLabel>(root, id)->text(); }

}  // namespace

class TestersDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void SelfTestDialogOpensWithItsWarningsAndControls() {
    for (std::int32_t lang : {kLanguageEnglish, kLanguageChinese}) {
      Bench b;
      b.wb.LanguageFlag = lang;
      CSelfTestDlg dialog(b.wb, b.notifier);
      const QStringList lines = Report(dialog);
      QCOMPARE(lines.size(), 2);
      QVERIFY(!lines[0].isEmpty());
      QCOMPARE(lines[1].isEmpty(), lang == kLanguageEnglish);  // the second warning is Chinese only
      QCOMPARE(Control<QPushButton>(&dialog, CSelfTestDlg::kTestId)->text(),
               lang == kLanguageEnglish ? QString("Test") : QString("测试"));
      for (int id : {CSelfTestDlg::kSpareButton1Id, CSelfTestDlg::kSpareButton2Id}) {
        QVERIFY(Control<QPushButton>(&dialog, id)->isHidden());
      }
      QCOMPARE(b.Transfers(), std::uint64_t{1});  // only the identify: opening sends nothing
    }
  }

  // An empty socket passes; a driver that does not switch fails its own line
  // and the run ends with the stopped verdict; the buttons come back each time.
  void SelfTestRunsFromTheTestButton() {
    struct Case {
      const char* fault;
      QString bad_line;  // the one ERROR! line, empty for none
      QString verdict;
    } cases[] = {
        {nullptr, "", kSuccess},
        {"driver=0/3", "   No.04#-----------ERROR!", kStopped},  // VPP, latch 0 bit 3: pin 4
        {"no-overcurrent=vcc", "VCC Overcurrent Protection Testing...... ERROR!", kStopped},
    };
    for (const Case& c : cases) {
      Bench b;
      if (c.fault != nullptr) b.Fault(c.fault);
      CSelfTestDlg dialog(b.wb, b.notifier);
      dialog.show();
      QVERIFY(RunTest(dialog));
      const QStringList lines = Report(dialog);
      QCOMPARE(lines.last(), c.verdict);
      const QStringList errors = lines.filter("ERROR!").filter(QRegularExpression("^(?!.*TEST STOPPED)"));
      QCOMPARE(errors, c.bad_line.isEmpty() ? QStringList{} : QStringList{c.bad_line});
      QCOMPARE(lines.filter("-----------OK!").size() + lines.filter("-----------ERROR!").size(), 65);
      QCOMPARE(Control<QProgressBar>(&dialog, CSelfTestDlg::kProgressId)->value(), 67);
      QVERIFY(Control<QPushButton>(&dialog, CSelfTestDlg::kTestId)->isEnabled());
      QVERIFY(Control<QPushButton>(&dialog, CSelfTestDlg::kCancelId)->isEnabled());
      QCOMPARE(b.notifier.beeps, c.fault == nullptr ? 0 : 1);
    }
  }

  // No programmer: one line and a beep, nothing sent; an unplug mid-run stops
  // the test with the device-unavailable reason.
  void SelfTestWithoutAProgrammer() {
    Bench b;
    b.emulator.Unplug(1);
    CloseProgrammers(b.wb.programmers);
    CSelfTestDlg dialog(b.wb, b.notifier);
    Control<QPushButton>(&dialog, CSelfTestDlg::kTestId)->click();
    QTRY_COMPARE(Report(dialog).size(), 1);
    QCOMPARE(Report(dialog).first(), QString::fromStdString(Pick(kDeviceNotAvailableText, kLanguageEnglish)));
    QTRY_COMPARE(b.notifier.beeps, 1);
    QVERIFY(Control<QPushButton>(&dialog, CSelfTestDlg::kTestId)->isEnabled());

    Bench gone;
    gone.Fault("vanish=30");
    CSelfTestDlg unplugged(gone.wb, gone.notifier);
    QVERIFY(RunTest(unplugged));
    const QStringList lines = Report(unplugged);
    QCOMPARE(lines.last(), kStopped);
    QCOMPARE(lines[lines.size() - 2],
             QString::fromStdString(Pick(kDeviceNotAvailableText, kLanguageEnglish)));
    QCOMPARE(unplugged.LastOutcome(), std::optional(SelfTestOutcome::kStopped));
  }

  // Detect builds the index, probes and lists the W25Q80DV's matches; choosing
  // a line shows its maker and ID and enables Select.
  void DetectListsTheMatchesAndChoosingALineEnablesSelect() {
    Bench b(ChipNamed("W25Q80DV"));
    const std::filesystem::path index = b.dir.filePath("Serial25Index.dat").toStdString();
    CFlashDetectDlg dialog(b.wb, &RealCatalogue(), b.notifier, index);
    dialog.show();
    auto* select = Control<QPushButton>(&dialog, CFlashDetectDlg::kSelectId);
    QVERIFY(!select->isEnabled());
    QVERIFY(Control<QRadioButton>(&dialog, CFlashDetectDlg::kEightPinsId)->isChecked());
    Control<QPushButton>(&dialog, CFlashDetectDlg::kDetectId)->click();
    QVERIFY(std::filesystem::exists(index));
    const QStringList lines = ModelLines(dialog);
    QVERIFY2(lines.contains("WINBOND  W25Q80DV"), qPrintable(lines.join('|')));
    QVERIFY(std::is_sorted(lines.begin(), lines.end()));
    QVERIFY(!select->isEnabled());

    auto* models = Control<QComboBox>(&dialog, CFlashDetectDlg::kModelListId);
    models->hidePopup();
    const int row = lines.indexOf("WINBOND  W25Q80DV");
    Q_EMIT models->activated(row);
    QVERIFY(select->isEnabled());
    QCOMPARE(Text(&dialog, CFlashDetectDlg::kStatusId), QString("Device ID: EF 40 14"));
    QVERIFY(!Text(&dialog, CFlashDetectDlg::kMakerTextId).isEmpty());
    const auto chosen = RealCatalogue().Record(dialog.Chosen());
    QVERIFY(chosen);
    QCOMPARE(QString::fromStdString(std::string(chosen->Name())), QString("W25Q80DV"));

    // Another pin count keeps the list; a new Detect with it finds nothing.
    Control<QRadioButton>(&dialog, CFlashDetectDlg::kSixteenPinsId)->click();
    QCOMPARE(dialog.Pins(), 16);
    QCOMPARE(ModelLines(dialog), lines);
    Control<QPushButton>(&dialog, CFlashDetectDlg::kDetectId)->click();
    QVERIFY(ModelLines(dialog).isEmpty());
    QCOMPARE(Text(&dialog, CFlashDetectDlg::kStatusId), QString(" unkown device "));
    QVERIFY(!select->isEnabled());
  }

  // The failures: a flash the catalogue does not know, no programmer, a
  // damaged index (nothing probed, the file left as it was).
  void DetectFailures() {
    {
      Bench b;
      b.Fault("flash-id=123456");
      CFlashDetectDlg dialog(b.wb, &RealCatalogue(), b.notifier, b.dir.filePath("i.dat").toStdString());
      dialog.Detect();
      QCOMPARE(Text(&dialog, CFlashDetectDlg::kStatusId), QString(" unkown device "));
      QVERIFY(ModelLines(dialog).isEmpty());
    }
    {
      Bench b;
      b.wb.LanguageFlag = kLanguageChinese;
      b.emulator.Unplug(1);
      CloseProgrammers(b.wb.programmers);
      CFlashDetectDlg dialog(b.wb, &RealCatalogue(), b.notifier, b.dir.filePath("i.dat").toStdString());
      QCOMPARE(Control<QPushButton>(&dialog, CFlashDetectDlg::kDetectId)->text(), QString("检测"));
      dialog.Detect();
      QCOMPARE(Text(&dialog, CFlashDetectDlg::kStatusId),
               QString::fromStdString(Pick(kDeviceNotAvailableText, kLanguageChinese)));
      QCOMPARE(b.notifier.beeps, 1);
      QVERIFY(std::filesystem::exists(b.dir.filePath("i.dat").toStdString()));  // built all the same
    }
    {
      Bench b(ChipNamed("W25Q80DV"));
      const std::filesystem::path index = b.dir.filePath("i.dat").toStdString();
      std::vector<FlashIndexEntry> entries;
      QVERIFY(CollectFlashIndex(RealCatalogue(), entries, kLanguageEnglish, nullptr));
      std::vector<std::uint8_t> bytes = EncodeFlashIndex(entries);
      bytes[20] ^= 0x01;  // an entry's MatchKey
      std::ofstream(index, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      CFlashDetectDlg dialog(b.wb, &RealCatalogue(), b.notifier, index);
      const std::uint64_t before = b.Transfers();
      dialog.Detect();
      QCOMPARE(b.Transfers(), before);
      QVERIFY(Text(&dialog, CFlashDetectDlg::kStatusId).isEmpty());
      QCOMPARE(std::filesystem::file_size(index), bytes.size());
    }
  }

  // Device > Auto-detect, a line chosen and Select: the chip becomes the
  // selected chip as the chip dialog would make it, and the project closes.
  void SelectMakesTheDetectedChipTheSelectedChip() {
    Bench b(ChipNamed("W25Q80DV"));
    SelectChip(b.wb, ChipNamed("AT28C256"));
    b.wb.ProjectOpen = true;
    CTavoloView view(b.wb, &RealCatalogue(), b.notifier, b.dir.path().toStdString());
    CTesterCommands commands(b.wb, &RealCatalogue(), b.notifier, &view);
    commands.SetFlashIndexPath(b.dir.filePath("Serial25Index.dat").toStdString());
    commands.SetRunner([](QDialog& dialog) {
      Control<QPushButton>(&dialog, CFlashDetectDlg::kDetectId)->click();
      auto* models = Control<QComboBox>(&dialog, CFlashDetectDlg::kModelListId);
      models->hidePopup();
      Q_EMIT models->activated(models->findText("WINBOND  W25Q80DV"));
      Control<QPushButton>(&dialog, CFlashDetectDlg::kSelectId)->click();
      return dialog.result();
    });
    QVERIFY(commands.Handle(cmd::kFlashAutoDetect));
    QCOMPARE(QString::fromStdString(std::string(b.wb.chip.Name())), QString("W25Q80DV"));
    const auto at = RealCatalogue().Record({b.wb.settings.selected_mfc, b.wb.settings.selected_chip});
    QVERIFY(at && at->Name() == "W25Q80DV");
    QVERIFY(!b.wb.ProjectOpen);
    QVERIFY(!commands.Handle(cmd::kRead));  // not a tester's command
  }

  // The SRAM's Test operation: the relabelled boxes with their defaults, a
  // healthy chip passes, two address lines tied are caught by Address Bus.
  void SramTestInTheOperationDialog() {
    for (const char* fault : {static_cast<const char*>(nullptr), "sram-address-short=3,9"}) {
      Bench b(ChipNamed("62256"));
      if (fault != nullptr) b.Fault(fault);
      SelectChip(b.wb, ChipNamed("62256"));
      ProgramAreaChoices choices;
      COperationDlg dialog(b.wb, b.notifier, choices, OperationCode::kTest, OperationOptions{});
      dialog.show();
      const std::pair<int, std::pair<QString, bool>> boxes[] = {
          {COperationDlg::kDataBoxId, {"Data Bus", true}},
          {COperationDlg::kConfigBoxId, {"Address Bus", true}},
          {COperationDlg::kUserIdBoxId, {"Increase", false}},
          {COperationDlg::kLockBoxId, {"Unit", true}},
      };
      for (const auto& [id, expected] : boxes) {
        auto* box = Control<QCheckBox>(&dialog, id);
        QCOMPARE(box->text(), expected.first);
        QCOMPARE(box->isChecked(), expected.second);
      }
      auto* code = Control<QCheckBox>(&dialog, COperationDlg::kCodeBoxId);
      QVERIFY(code->isChecked() && !code->isEnabled());
      QVERIFY(Control<QCheckBox>(&dialog, COperationDlg::kExtraBoxId)->isHidden());

      QSignalSpy finished(&dialog, &COperationDlg::OperationFinished);
      Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
      QVERIFY(finished.wait(30000));
      QCOMPARE(finished.first().first().toBool(), fault != nullptr);
      const QString status = Text(&dialog, COperationDlg::kStatusId);
      if (fault != nullptr) QCOMPARE(status, QString("03# Addr.Bus Short Circuit Test Error!"));
    }
  }

  // With all four tests unticked the SRAM test does not start (it would
  // pass having tested nothing); the user is told why.
  void SramTestRefusesToRunNoTest() {
    Bench b(ChipNamed("62256"));
    SelectChip(b.wb, ChipNamed("62256"));
    ProgramAreaChoices choices;
    COperationDlg dialog(b.wb, b.notifier, choices, OperationCode::kTest, OperationOptions{});
    dialog.show();
    for (int id : {COperationDlg::kDataBoxId, COperationDlg::kConfigBoxId, COperationDlg::kUserIdBoxId,
                   COperationDlg::kLockBoxId}) {
      Control<QCheckBox>(&dialog, id)->setChecked(false);
    }
    QSignalSpy finished(&dialog, &COperationDlg::OperationFinished);
    b.notifier.messages.clear();
    Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
    QVERIFY(!finished.wait(500));
    QCOMPARE(b.notifier.messages, std::vector<std::string>{"Tick at least one of the four tests first!"});
    // One test ticked runs.
    Control<QCheckBox>(&dialog, COperationDlg::kLockBoxId)->setChecked(true);
    Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), false);
    // Half way through a run the bar tells the percentage, the time taken
    // and the time left.
    auto* bar = Control<QProgressBar>(&dialog, COperationDlg::kProgressBarId);
    bar->setRange(0, 100);
    bar->setValue(50);
    QVERIFY2(bar->text().startsWith(QStringLiteral("50%   elapsed 0:")) &&
                 bar->text().contains(QStringLiteral("remaining 0:")),
             qPrintable(bar->text()));
  }
};

QTEST_MAIN(TestersDlgTest)
#include "testers_dlg_test.moc"
