// The firmware-upgrade dialog over the in-process emulator, whose device
// events reach the link as the main frame's would: its labels in both
// languages, Reflash on a 2.61 programmer ending on 2.62 with the gate open
// and the user's buffers untouched, and a refusal that re-enables the buttons.
#include "gui/firmware/reflash_dlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include "../emulator/firmware/update_fixture.h"
#include "core/link/identity.h"
#include "core/shell/chip_selection.h"
#include "emulated_workbench.h"
#include "emulator/models/boot_loader.h"
#include "gui/shell/controls.h"
#include "gui/widgets/status_tone.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

struct Rig : test::EmulatedWorkbench {
  explicit Rig(std::uint8_t minor, std::int32_t lang = kLanguageEnglish)
      : EmulatedWorkbench(std::nullopt, Identity(minor)) {
    wb.LanguageFlag = lang;
    SelectedChip chip;
    chip.protocol = 2;  // a 64 KiB EPROM: the user's code buffer
    chip.code_size = 0x10000;
    SelectChip(wb, chip);
    for (std::size_t i = 0; i < wb.buffers.CodeBuffer.size(); ++i)
      wb.buffers.CodeBuffer[i] = static_cast<std::uint8_t>(i);
    // What the main frame does on a device event.
    watch = wb.programmers.transport->Watch();
    events = std::make_unique<QSocketNotifier>(watch->fd(), QSocketNotifier::Read);
    QObject::connect(events.get(), &QSocketNotifier::activated, [this] {
      if (!watch->TakeEvents().empty()) HandleDeviceChange(wb);
    });
    test::MakeUpdateByHand(emu::BuildFirmwareImage(1, 2, 62), emu::BuildFirmwareImage(2, 2, 62),
                           FirmwareErasePages(1), FirmwareErasePages(2))
        .Save(UpdateFile());
    dialog = std::make_unique<CReflashDlg>(wb, notifier);
    dialog->SetUpdateFile(UpdateFile());
    UpgradeTimings t;
    t.settle = std::chrono::milliseconds(10);
    t.before_erase = std::chrono::milliseconds(10);
    dialog->SetTimings(t);
    dialog->show();
  }
  static emu::EmulatedIdentity Identity(std::uint8_t minor) {
    emu::EmulatedIdentity s;
    s.fw_minor = minor;
    return s;
  }
  std::filesystem::path UpdateFile() const {
    return std::filesystem::path(tmp.path().toStdString()) / "update.dat";
  }
  QString Label(int id) const { return qobject_cast<QLabel*>(FindControl(dialog.get(), id))->text(); }
  StatusTone Tone(int id) const { return ToneOf(FindControl(dialog.get(), id)); }
  QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(FindControl(dialog.get(), id)); }
  bool BuffersUntouched() const {
    for (std::size_t i = 0; i < wb.buffers.CodeBuffer.size(); ++i)
      if (wb.buffers.CodeBuffer[i] != static_cast<std::uint8_t>(i)) return false;
    return true;
  }
  std::uint64_t Transfers() {
    return emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.transfers(); });
  }

  QTemporaryDir tmp;
  std::unique_ptr<DeviceWatch> watch;
  std::unique_ptr<QSocketNotifier> events;
  std::unique_ptr<CReflashDlg> dialog;
};

}  // namespace

class ReflashDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Reflash on 2.61: the status runs through the phases to the success text,
  // the firmware label and the gate follow 2.62, nothing was refused.
  void ReflashBringsTheProgrammerTo262() {
    Rig rig(61);
    QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("Reflash Firware"));
    QCOMPARE(rig.Label(CReflashDlg::kAppVersionId), QStringLiteral("V6.00"));
    QCOMPARE(rig.Label(CReflashDlg::kModelId), QStringLiteral("Corvel"));
    QCOMPARE(rig.Label(CReflashDlg::kFirmwareId), QStringLiteral("V01.2.61"));
    QCOMPARE(rig.Label(CReflashDlg::kStatusId), QStringLiteral("Click <Reflash> to upgrade..."));
    QCOMPARE(rig.Tone(CReflashDlg::kStatusId), StatusTone::kNeutral);
    QVERIFY(!FindControl(rig.dialog.get(), CReflashDlg::kWarningLineId)->isVisible());
    QVERIFY(
        !CheckFirmwareForOperation(rig.wb.programmers, rig.wb.identity, rig.wb.LanguageFlag, rig.notifier));

    QTest::mouseClick(rig.Button(CReflashDlg::kStartId), Qt::LeftButton);
    QVERIFY(!rig.Button(CReflashDlg::kCancelId)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(rig.Label(CReflashDlg::kStatusId),
                              QStringLiteral("Reflash fireware Successful!"), 30000);
    QTRY_VERIFY(rig.Button(CReflashDlg::kCancelId)->isEnabled());
    QCOMPARE(rig.Tone(CReflashDlg::kStatusId), StatusTone::kSuccess);
    QVERIFY(!rig.Button(CReflashDlg::kStartId)->isEnabled());
    QCOMPARE(rig.Label(CReflashDlg::kFirmwareId), QStringLiteral("V01.2.62"));
    auto* bar = qobject_cast<QProgressBar*>(FindControl(rig.dialog.get(), CReflashDlg::kProgressId));
    QCOMPARE(bar->value(), bar->maximum());
    rig.dialog->grab().save(QStringLiteral(BRENVO_ARTEFACT_DIR "/reflash_dlg.png"));
    rig.notifier.messages.clear();
    QVERIFY(
        CheckFirmwareForOperation(rig.wb.programmers, rig.wb.identity, rig.wb.LanguageFlag, rig.notifier));
    QVERIFY(!FirmwareUpgradeAllowed(rig.wb.programmers, rig.wb.identity));
    QVERIFY(rig.BuffersUntouched());
    QCOMPARE(rig.emulator.Violations(), 0u);
    QTest::mouseClick(rig.Button(CReflashDlg::kCancelId), Qt::LeftButton);
    QVERIFY(!rig.dialog->isVisible());
  }

  // 2.62 already: the refusal in the status text with a beep, nothing sent
  // beyond the identify, both buttons back.
  void RefusalReEnablesTheButtons() {
    Rig rig(62);
    const auto sent = rig.Transfers();
    QTest::mouseClick(rig.Button(CReflashDlg::kStartId), Qt::LeftButton);
    QCOMPARE(rig.Label(CReflashDlg::kStatusId), QStringLiteral("Not need Reflashing"));
    QCOMPARE(rig.Tone(CReflashDlg::kStatusId), StatusTone::kFailure);
    QCOMPARE(rig.notifier.beeps, 1);
    QVERIFY(rig.Button(CReflashDlg::kStartId)->isEnabled());
    QVERIFY(rig.Button(CReflashDlg::kCancelId)->isEnabled());
    QCOMPARE(rig.Transfers(), sent);
  }

  // Chinese: the title, the buttons and the red line that English hides.
  void ChineseShowsTheRedLine() {
    Rig rig(61, kLanguageChinese);
    QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("升级固件"));
    QCOMPARE(rig.Button(CReflashDlg::kStartId)->text(), QStringLiteral("升级"));
    QWidget* line = FindControl(rig.dialog.get(), CReflashDlg::kWarningLineId);
    QVERIFY(line->isVisible());
    QVERIFY(line->styleSheet().contains(QStringLiteral("red")));
  }
};

QTEST_MAIN(ReflashDlgTest)
#include "reflash_dlg_test.moc"
