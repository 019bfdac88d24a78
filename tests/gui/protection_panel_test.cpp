// The voltage options and the protection panel of the main view, on the
// in-process emulated programmer: one catalogue chip of each kind shows its
// own controls (and the others none), a voltage choice lands in the chip
// record and in the next transaction header, the sector list reads, toggles,
// writes and clears the chip's locks, the DataFlash protect register and the
// AVR calibration bytes come from the chip, and the PIC18 user-ID field
// stores what is typed.
#include "gui/protection/protection_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue_chip.h"
#include "core/config/config_defaults.h"
#include "core/config/protection_values.h"
#include "core/config/voltage_options.h"
#include "core/link/identity.h"
#include "core/link/protocol.h"
#include "core/operations/protection_commands.h"
#include "emulated_workbench.h"
#include "gui/config/summary_pane.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"

using namespace brenvo;
using namespace brenvo::gui;
using P = ProtectionPanel;  // its control ids

namespace {

struct Bench : test::EmulatedWorkbench {
  QTemporaryDir dir;
  std::unique_ptr<CTavoloView> view;

  explicit Bench(const char* chip_name) : EmulatedWorkbench(test::ChipNamed(chip_name)) {
    static std::unique_ptr<Catalogue> loaded = Catalogue::Load(notifier, kLanguageEnglish);
    const Catalogue& catalogue = *loaded;
    view = std::make_unique<CTavoloView>(wb, &catalogue, notifier, dir.path().toStdString());
    std::string error;
    const auto where = catalogue.FindChip(chip_name, &error);
    wb.settings.selected_mfc = where->mfc;
    wb.settings.selected_chip = where->chip;
    view->ApplyChipChange(false);
    tracer->recording = true;
  }
  template <class W = QWidget>
  W* Control(int id) const {
    return qobject_cast<W*>(FindControl(view.get(), id));
  }
  bool Shown(int id) const {
    QWidget* w = FindControl(view.get(), id);
    return w != nullptr && w->isVisibleTo(view.get());
  }
  QStringList Cells() const {
    QStringList cells;
    for (const std::string& c : view->Protection()->LockCells()) cells << QString::fromStdString(c);
    return cells;
  }
  std::uint8_t SectorMask() {
    return emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.protection().sector_mask(); });
  }
  // The last OpenTransaction header the programmer received.
  std::vector<std::uint8_t> LastHeader() const {
    for (auto it = tracer->sent.rbegin(); it != tracer->sent.rend(); ++it) {
      if (!it->empty() && (*it)[0] == 0x03) return *it;
    }
    return {};
  }
  // The next operation's transaction, as any operation opens it.
  void OpenAndClose() {
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    QCOMPARE(OpenChip(ch, wb.chip, wb.InterfaceByte).result, kChipReady);
    CloseTransaction(ch);
  }
};

}  // namespace

class ProtectionPanelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each kind shows exactly its controls: the sector list and the three
  // buttons for 2-4, the register groups for 5, the voltage lists for 6, the
  // protect-chip box and VPP list for 7 (and logic chips), the calibration
  // read for 129, the user-ID field for 130; the clear button nowhere else.
  void EachKindShowsItsControls_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("absent");
    const QList<int> sectors{P::kLockListId, P::kReadId, P::kWriteId, P::kClearId};
    QTest::newRow("2") << "AT49F002T" << (sectors + QList<int>{P::kMode98401Id, P::kMode98403Id})
                       << QList<int>{P::kEditId, kProtectChipBox, kVppList};
    QTest::newRow("3") << "AM29F002BT" << sectors << QList<int>{P::kMode98401Id, P::kEditId, kProtectChipBox};
    QTest::newRow("4") << "AT25F512" << sectors << QList<int>{P::kMode98401Id, P::kEditId};
    QTest::newRow("5") << "AT45DB321D"
                       << QList<int>{P::kAddressGroupId,   P::kEnableGroupId, P::kRegisterDisableId,
                                     P::kRegisterEnableId, P::kEditId,        P::kReadId,
                                     P::kWriteId}
                       << QList<int>{P::kLockListId, P::kClearId};
    QTest::newRow("6") << "AM27C256" << QList<int>{kVppList, kVddList, kVccList, kPulseList}
                       << QList<int>{P::kGroupId, P::kClearId, kProtectChipBox};
    QTest::newRow("7") << "SST27SF512" << QList<int>{kProtectChipBox, kVpp7List}
                       << QList<int>{kVppList, P::kGroupId, P::kClearId};
    QTest::newRow("logic") << "GAL16V8D" << QList<int>{kProtectChipBox}
                           << QList<int>{kVpp7List, P::kGroupId, P::kClearId};
    QTest::newRow("9") << "P87C52X2" << QList<int>{}
                       << QList<int>{P::kGroupId, P::kClearId, kProtectChipBox, kVppList};
    QTest::newRow("129") << "ATMEGA8" << QList<int>{P::kReadId, P::kEditId}
                         << QList<int>{P::kWriteId, P::kClearId, P::kLockListId};
    QTest::newRow("130") << "PIC18F4520" << QList<int>{P::kUserIdLabelId, P::kEditId}
                         << QList<int>{P::kReadId, P::kClearId, P::kLockListId};
  }
  void EachKindShowsItsControls() {
    QFETCH(QString, chip);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, absent);
    Bench b(chip.toUtf8().constData());
    for (int id : shown) QVERIFY2(b.Shown(id), qPrintable(QString::number(id)));
    for (int id : absent) QVERIFY2(!b.Shown(id), qPrintable(QString::number(id)));
  }

  // Voltage choices change only their nibble or the pulse, reach the next
  // header, and the note of kind 9 fills the second pane.
  void VoltageChoicesTravelInTheHeader() {
    {
      Bench b("AM27C256");
      const std::uint8_t low = b.wb.chip.voltage_a & 0x0F;
      auto* vpp = b.Control<QComboBox>(kVppList);
      QCOMPARE(vpp->currentText(), QString("12.50V"));                            // code 0
      QCOMPARE(b.Control<QComboBox>(kVddList)->currentText(), QString("6.25V"));  // voltage_b 0x30
      QCOMPARE(b.Control<QComboBox>(kVccList)->currentText(), QString("5.00V"));
      QCOMPARE(b.Control<QComboBox>(kPulseList)->currentText(), QString("100us"));
      vpp->setCurrentIndex(5);
      Q_EMIT vpp->activated(5);  // "21.00V"
      auto* vcc = b.Control<QComboBox>(kVccList);
      Q_EMIT vcc->activated(0);                               // "3.30V"
      Q_EMIT b.Control<QComboBox>(kPulseList)->activated(4);  // "500us"
      QCOMPARE(int(b.wb.chip.voltage_a), 0x20 | low);
      QCOMPARE(int(b.wb.chip.voltage_b), 0x32);
      QCOMPARE(b.wb.chip.param_d, 500u);
      b.OpenAndClose();
      const auto header = b.LastHeader();
      QVERIFY(header.size() >= 11);
      QCOMPARE(int(header[5]), 0x20 | low);
      QCOMPARE(int(header[8]), 0x32);
      QCOMPARE(int(header[9] | header[10] << 8), 500);
    }
    {
      Bench b("SST27SF512");
      QVERIFY(b.Control<QCheckBox>(kProtectChipBox)->isChecked());
      Q_EMIT b.Control<QComboBox>(kVpp7List)->activated(5);  // "18.00V"
      QCOMPARE(int(b.wb.chip.voltage_a >> 4), 6);
      b.OpenAndClose();
      QCOMPARE(int(b.LastHeader()[5] >> 4), 6);
      b.Control<QCheckBox>(kProtectChipBox)->setChecked(false);
      QVERIFY(!b.view->ReadOperationOptions().encrypt_chip);
    }
    {
      Bench b("P87C52X2");
      const QString note = b.view->SummaryPanes()->Second()->Text();
      QVERIFY2(note.startsWith("1.Encry.TB be used for APP and IDs."), qPrintable(note));
    }
  }

  // Read shows the chip's locks; clicks toggle cells; Write sends the mask
  // and shows what the chip then holds; Clear empties it again.
  void SectorListReadsTogglesWritesAndClears() {
    Bench b("AM29F002BT");
    QCOMPARE(b.Cells(), QStringList({"NO", "NO", "NO", "NO", "NO", "NO", "NO", "NO"}));
    auto* list = b.Control<QTableWidget>(P::kLockListId);
    QCOMPARE(list->horizontalHeaderItem(1)->text(), QString("SEC0"));
    {
      ProgrammerChannel ch = ProgrammerChannel::SlotOne(b.wb);
      QVERIFY(WriteSectorProtection(b.wb, ch, 0x01).ok);  // the chip arrives with sector 0 locked
    }
    b.Control<QPushButton>(P::kReadId)->click();
    QCOMPARE(b.Cells(), QStringList({"X", "LOCK", "NO", "NO", "NO", "NO", "NO", "NO"}));
    // Seven sector columns: each as wide as "LOCK" and its title, none elided.
    const QFontMetrics metrics(list->font());
    for (int column = 1; column < list->columnCount(); ++column) {
      QVERIFY2(list->columnWidth(column) >= metrics.horizontalAdvance(QStringLiteral("LOCK")) + 4,
               qPrintable(QString::number(list->columnWidth(column))));
      QVERIFY(list->columnWidth(column) >= list->horizontalHeader()->sectionSizeHint(column));
    }

    Q_EMIT list->cellClicked(0, 4);  // sector 3
    Q_EMIT list->cellClicked(0, 1);  // sector 0 back to NO
    QCOMPARE(b.Cells(), QStringList({"X", "NO", "NO", "NO", "LOCK", "NO", "NO", "NO"}));
    b.Control<QPushButton>(P::kWriteId)->click();
    QCOMPARE(b.Cells(), QStringList({"X", "NO", "NO", "NO", "LOCK", "NO", "NO", "NO"}));
    QCOMPARE(int(b.SectorMask()), 0x08);

    b.Control<QPushButton>(P::kClearId)->click();
    QCOMPARE(b.Cells(), QStringList({"X", "NO", "NO", "NO", "NO", "NO", "NO", "NO"}));
    QVERIFY(b.Control<QPushButton>(P::kClearId)->isEnabled());
    QVERIFY(b.notifier.messages.empty());
  }

  // No programmer: the device text, nothing sent, the list as it was.
  void WithoutProgrammerTheListStays() {
    Bench b("AT25F512");
    CloseProgrammers(b.wb.programmers);
    b.Control<QPushButton>(P::kReadId)->click();
    QCOMPARE(b.notifier.messages.size(), size_t(1));
    QVERIFY(b.notifier.messages[0].find("not available") != std::string::npos);
    QVERIFY(b.tracer->sent.empty());
    QCOMPARE(b.Cells(), QStringList({"NO", "NO", "NO"}));
  }

  // A read the programmer does not answer: the link's read error is the one
  // box; the panel adds no "not available" after it.
  void FailedReadShowsOneBox_data() {
    QTest::addColumn<QString>("chip");
    QTest::newRow("sectors") << "AM29F002BT";
    QTest::newRow("protect register") << "AT45DB321D";
    QTest::newRow("calibration") << "ATMEGA8";
  }
  void FailedReadShowsOneBox() {
    QFETCH(QString, chip);
    Bench b(chip.toLatin1().constData());
    b.emulator.With(1, [](emu::EmulatedProgrammer& p) { return p.ApplyFault("timeout", nullptr); });
    b.Control<QPushButton>(P::kReadId)->click();
    QCOMPARE(b.notifier.messages.size(), size_t(1));
    QVERIFY2(b.notifier.messages[0].find("Read Error Code") != std::string::npos,
             b.notifier.messages[0].c_str());
  }

  // Kind 5: defaults, the typed address, the radios, write and read back.
  void ProtectRegisterRoundTrip() {
    Bench b("AT45DB321D");
    auto* edit = b.Control<QLineEdit>(P::kEditId);
    QCOMPARE(edit->text(), QString("FF"));
    QVERIFY(b.Control<QRadioButton>(P::kRegisterDisableId)->isChecked());
    edit->clear();
    QTest::keyClicks(edit, "1f");
    QCOMPARE(int(b.wb.config_block.bytes[1]), 0x1F);
    b.Control<QRadioButton>(P::kRegisterEnableId)->click();
    QCOMPARE(int(b.wb.config_block.bytes[0]), 0);
    b.Control<QPushButton>(P::kWriteId)->click();
    b.wb.config_block.bytes[0] = 1;
    b.Control<QPushButton>(P::kReadId)->click();
    QVERIFY(b.Control<QRadioButton>(P::kRegisterEnableId)->isChecked());
    QCOMPARE(edit->text(), QString("1F"));
    QCOMPARE(int(b.wb.config_block.bytes[0]), 0);
  }

  // Kind 129 shows the emulated chip's calibration bytes; kind 130 stores
  // the typed user ID, the bytes after it zero.
  void CalibrationAndUserId() {
    {
      Bench b("ATMEGA8");
      QCOMPARE(b.Control<QPushButton>(P::kReadId)->text(), QString("Read RC Cal."));
      b.Control<QPushButton>(P::kReadId)->click();
      QVERIFY2(b.notifier.messages.empty(),
               b.notifier.messages.empty() ? "" : b.notifier.messages[0].c_str());
      std::vector<std::uint8_t> chip_bytes;
      for (int i = 0; i < AvrCalibrationByteCount(b.wb.chip.param_d); ++i) chip_bytes.push_back(0x9A + 7 * i);
      QVERIFY(!chip_bytes.empty());
      QCOMPARE(b.Control<QLineEdit>(P::kEditId)->text(),
               QString::fromStdString(CalibrationBytesText(chip_bytes)));
    }
    {
      Bench b("PIC18F4520");
      auto* edit = b.Control<QLineEdit>(P::kEditId);
      QCOMPARE(edit->text(), QString("FFFFFFFFFFFFFFFF"));
      edit->clear();
      QTest::keyClicks(edit, "123");
      const auto id = b.wb.config_block.user_id();
      QCOMPARE(int(id[0]), 0x12);
      QCOMPARE(int(id[1]), 0x30);
      for (int k = 2; k < 8; ++k) QCOMPARE(int(id[static_cast<std::size_t>(k)]), 0);
    }
  }
};

QTEST_MAIN(ProtectionPanelTest)
#include "protection_panel_test.moc"
