// A logic IC chosen in the main view goes straight to the Test dialog; its
// run shows one line per unit at the top of the log in the units' order, the
// verdict in the status line (red, with a beep, when a unit failed), and the
// dialog keeps the chip's place in the socket drawing.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue_chip.h"
#include "core/catalogue/catalogue.h"
#include "core/link/identity.h"
#include "core/shell/chip_selection.h"
#include "core/shell/command_ids.h"
#include "core/testers/logic/logic_texts.h"
#include "emulated_workbench.h"
#include "fake_catalogue.h"
#include "gui/operations/operation_dlg.h"
#include "gui/operations/operation_opener.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/widgets/status_tone.h"

using namespace brenvo;
using namespace brenvo::gui;
using brenvo::test::ChipNamed;
using brenvo::test::Control;

class LogicTestDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ChosenLogicChipIsTestedUnitByUnit() {
    const SelectedChip chip = ChipNamed("7400");
    QVERIFY(chip.chip_type == 5);
    QTemporaryDir dir;
    test::EmulatedWorkbench bench(chip);
    Workbench& wb = bench.wb;
    RecordingNotifier& notifier = bench.notifier;
    emu::InProcessEmulator& emulator = bench.emulator;
    emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("logic-stuck=6/1", nullptr); });

    test::FakeCatalogue catalogue;
    const ChipLocation at = catalogue.Add("LOGIC", chip);
    CTavoloView view(wb, &catalogue, notifier, dir.path().toStdString());
    COperationOpener opener(wb, notifier, &view);
    connect(&view, &CTavoloView::OperationRequested, &opener, &COperationOpener::Open);
    QStringList lines;
    QString status, title, ok_caption;
    bool stopped = false, zif_shown = false;
    QRgb status_colour = 0;
    int runs = 0;
    opener.SetRunner([&](COperationDlg& dialog) {
      ++runs;
      dialog.show();
      title = dialog.windowTitle();
      ok_caption = Control<QPushButton>(&dialog, COperationDlg::kOkId)->text();
      zif_shown = !Control<QGroupBox>(&dialog, COperationDlg::kZifGroupId)->isHidden();
      QSignalSpy finished(&dialog, &COperationDlg::OperationFinished);
      Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
      QVERIFY(finished.wait(20000));
      stopped = finished.first().first().toBool();
      auto* log = Control<QListWidget>(&dialog, COperationDlg::kLogId);
      for (int i = 0; i < log->count(); ++i) lines << log->item(i)->text();
      auto* label = Control<QLabel>(&dialog, COperationDlg::kStatusId);
      status = label->text();
      status_colour = label->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
      QVERIFY(dialog.grab().save(QStringLiteral(BRENVO_ARTEFACT_DIR "/logic_test_dialog.png")));
    });

    // Chosen by the user: the view opens the Test dialog by itself.
    wb.settings.selected_mfc = at.mfc;
    wb.settings.selected_chip = at.chip;
    const int beeps = notifier.beeps;
    view.ApplyChipChange(true);
    QTRY_COMPARE(runs, 1);
    QCOMPARE(title, QString("Chip Test"));
    QCOMPARE(ok_caption, QString("Test"));
    QVERIFY(zif_shown);
    QCOMPARE(lines, (QStringList{"Logic Unit 1 Test Normal!", "Logic Unit 2 Test Error!",
                                 "Logic Unit 3 Test Normal!", "Logic Unit 4 Test Normal!"}));
    QVERIFY(stopped);
    QCOMPARE(status, QString(Pick(logic_text::kVerdictFailed, kLanguageEnglish)));
    QCOMPARE(status_colour, ColoursOf(StatusTone::kFailure).text & 0xFFFFFF);
    QTRY_COMPARE(notifier.beeps, beeps + 1);

    // The same chip without the fault passes, lines and verdict normal.
    emulator.With(1, [](emu::EmulatedProgrammer& p) { p.ClearFaults(); });
    lines.clear();
    view.OnCommand(cmd::kTest);
    QTRY_COMPARE(runs, 2);
    QVERIFY(!stopped);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.filter("Normal!").size() == 4);
    QCOMPARE(status, QString("Test Result:  Normal!"));
  }
};

QTEST_MAIN(LogicTestDlgTest)
#include "logic_test_dlg_test.moc"
