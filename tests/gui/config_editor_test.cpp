// The configuration form in the main view, one chip of every configuration
// family: a click, a list choice or typed text on the real form changes
// ConfigBlock, the view's summary panes follow, and RefreshControls makes
// every control show ConfigBlock again (also after a change behind the form's
// back, as a chip read makes). Then the PIC calibration-disable box, the range
// errors, the rebuild on chip change and the language switch.
#include "gui/config/config_editor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/config_control_ids.h"
#include "core/config/config_model.h"
#include "fake_catalogue.h"
#include "gui/config/summary_pane.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"

using namespace brenvo;
using namespace brenvo::gui;
using namespace brenvo::config_ids;

namespace {

const Catalogue& Real() {
  static RecordingNotifier notifier;
  static const std::unique_ptr<Catalogue> catalogue = Catalogue::Load(notifier, kLanguageEnglish);
  return *catalogue;
}

SelectedChip Named(const char* name) {
  std::string error;
  const auto where = Real().FindChip(name, &error);
  return where ? *Real().Record(*where) : SelectedChip{};
}

enum class Act { kClick, kChoose, kType };

struct Case {
  SelectedChip chip;
  Act act;
  int id;              // the control acted on (kChoose: 0, the list holding `text` is used)
  const char* text;    // typed text, or the list entry chosen
  std::size_t at;      // ConfigBlock byte that changes
  std::uint8_t value;  // what it holds then
  const char* pane;    // a summary line that shows it
};

std::vector<Case> Cases() {
  return {
      {Named("ATmega328P"), Act::kClick, kBitBase + 7, "", 0, 0x63, "Low  Fuse: 0x63"},
      {Named("PIC18F4550"), Act::kClick, kBitBase + 8 * 3 + 7, "", 3, 0x1E, " 00 05 1F 1E 00 83 85"},
      {Named("PIC16F628A"), Act::kClick, kBitBase + 11, "", 0, 0xFB, "Config Word (2007H): 0x3FFB"},
      {Named("PIC16F886"), Act::kClick, kBitBase + 14 + 5, "", 3, 0x3E, "Config Word (2008H): 0x3EFF"},
      {Named("PIC12F508"), Act::kClick, kBitBase + 11, "", 0, 0xFE, "Config Word: 0x0FFE"},
      {Named("PIC18F25J10"), Act::kClick, kBitBase + 7, "", 0, 0xE0, " E0 F4 C7 FF F2 F1 FF FF"},
      {Named("AT90S2313"), Act::kClick, kBitBase + 7, "", 0, 0xDE, "Fuse Byte: 0xDE"},
      {Named("AT89S8253"), Act::kClick, kLock51Base + 2, "", 64, 0x01, "Lock Byte: 0x01"},
      {Named("AT89C2051"), Act::kClick, kLock51Base + 1, "", 64, 0x01, "Lock Byte: 0x01"},
      {Named("P89V51RD2"), Act::kClick, kBitBase, "", 64, 0x01, "Lock Byte: 0x01"},
      {Named("W78E52"), Act::kClick, kBitBase + 1, "", 0, 0xFD, "Config Byte: 0xFD"},
      {Named("AT25010A"), Act::kClick, kLevelBase + 2, "", 0, 0x08, "Status register Byte: 0x08"},
      {Named("W25X40"), Act::kClick, kStatusBitBase + 5, "", 0, 0x04, "Status register Byte: 0x04"},
      {Named("P89C51RB2"), Act::kClick, kLockedBit, "", 64, 0x01, "Lock Byte: 0x01"},
      {Named("P89C660"), Act::kType, kIspPagesEdit, "5", 0, 0x05, "Config Byte: 0x05"},
      {Named("P89V660"), Act::kChoose, 0, "N = 05 ", 1, 0xB5, " FF B5"},
      {Named("AT45DB011D"), Act::kClick, kFlashProtectBase, "", 1, 0xC0, "Config: 0x00 0xC0"},
      {Named("W25Q80DV"), Act::kClick, kStatusBitBase, "", 0, 0x80, "Status register Bytes: 0x80 0x00"},
      {Named("W25Q256JV"), Act::kClick, kStatusBitBase + 1, "", 0, 0x40,
       "Status register Bytes: 0x40 0x00 0x00"},
  };
}

struct Bench {
  QTemporaryDir dir;
  Workbench workbench;
  RecordingNotifier notifier;
  test::FakeCatalogue catalogue;
  std::unique_ptr<CTavoloView> view;

  explicit Bench(const std::vector<SelectedChip>& chips) {
    for (const SelectedChip& chip : chips) catalogue.Add("MAKER", chip);
    view = std::make_unique<CTavoloView>(workbench, &catalogue, notifier, dir.path().toStdString());
    view->show();
  }
  CConfigEditor* Select(int index) {
    workbench.settings.selected_mfc = 0;
    workbench.settings.selected_chip = index;
    view->ApplyChipChange(false);
    view->SwitchArea(kAreaConfig);
    return view->ConfigEditor();
  }
  QString Panes() const {
    return view->SummaryPanes()->First()->Text() + "\n" + view->SummaryPanes()->Second()->Text();
  }
};

// Every control shows what the core's control set says about ConfigBlock now.
QString Mismatch(const Workbench& wb, const CConfigEditor& editor) {
  const ConfigControlSet set = BuildConfigControls(wb.chip, wb.config_block, wb.config);
  for (const ConfigControl& c : set.controls) {
    QWidget* w = editor.Control(c.id);
    if (w == nullptr) return QStringLiteral("no control %1").arg(c.id);
    if (w->isEnabled() != c.enabled) return QStringLiteral("%1 enabled").arg(c.id);
    if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && b->isChecked() != c.checked) {
      return QStringLiteral("%1 checked").arg(c.id);
    }
    if (auto* e = qobject_cast<QLineEdit*>(w); e != nullptr && !e->hasFocus() && e->text() != Qs(c.text)) {
      return QStringLiteral("%1 text %2").arg(c.id).arg(e->text());
    }
    if (auto* l = qobject_cast<QComboBox*>(w); l != nullptr && l->currentIndex() != c.selected) {
      return QStringLiteral("%1 selection").arg(c.id);
    }
  }
  return {};
}

}  // namespace

class ConfigEditorTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void EveryFamilyEditsThroughTheRealForm() {
    const std::vector<Case> cases = Cases();
    std::vector<SelectedChip> chips;
    for (const Case& c : cases) chips.push_back(c.chip);
    Bench b(chips);
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
      const Case& c = cases[static_cast<std::size_t>(i)];
      const QString chip = Qs(c.chip.Name());
      CConfigEditor* editor = b.Select(i);
      QVERIFY2(editor != nullptr && editor->isVisible(), qPrintable(chip));
      QCOMPARE(editor->Family(), c.chip.config_kind);
      QVERIFY2(Mismatch(b.workbench, *editor).isEmpty(),
               qPrintable(chip + ": " + Mismatch(b.workbench, *editor)));

      switch (c.act) {
        case Act::kClick: {
          auto* button = qobject_cast<QAbstractButton*>(editor->Control(c.id));
          QVERIFY2(button != nullptr, qPrintable(chip));
          editor->ensureWidgetVisible(button);
          QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
          break;
        }
        case Act::kChoose: {
          QComboBox* list = nullptr;
          for (QComboBox* l : editor->findChildren<QComboBox*>()) {
            if (l->findText(c.text) >= 0) list = l;
          }
          QVERIFY2(list != nullptr, qPrintable(chip));
          list->setCurrentIndex(list->findText(c.text));
          Q_EMIT list->activated(list->currentIndex());
          break;
        }
        case Act::kType: {
          auto* edit = qobject_cast<QLineEdit*>(editor->Control(c.id));
          QVERIFY2(edit != nullptr, qPrintable(chip));
          edit->setFocus();
          edit->selectAll();
          QTest::keyClicks(edit, c.text);
          break;
        }
      }
      QCOMPARE(b.workbench.config_block.bytes[c.at], c.value);
      // The view's summary follows once the posted ConfigChanged has run.
      QTRY_VERIFY2(b.Panes().contains(c.pane), qPrintable(chip + ": " + b.Panes()));
      QVERIFY2(Mismatch(b.workbench, *editor).isEmpty(),
               qPrintable(chip + ": " + Mismatch(b.workbench, *editor)));

      // A change behind the form (a chip read, a file load) shows after ConfigChanged.
      for (std::size_t k = 0; k < 32; ++k) b.workbench.config_block.config()[k] ^= 0x55;
      b.workbench.config_block.lock()[0] ^= 0x07;
      b.view->ConfigChanged();
      QVERIFY2(Mismatch(b.workbench, *editor).isEmpty(),
               qPrintable(chip + ": " + Mismatch(b.workbench, *editor)));
    }
    QVERIFY(b.notifier.messages.empty());
  }

  // Ticked (the default) the calibration words are not written; unticked
  // ConfigWriteCount covers them and their edits open.
  void CalibrationDisableBoxSetsTheWriteCount() {
    Bench b({Named("PIC16F684"), Named("PIC12F508")});
    CConfigEditor* editor = b.Select(0);
    auto* box = qobject_cast<QAbstractButton*>(editor->Control(kWriteDisable));
    auto* calibration = qobject_cast<QLineEdit*>(editor->Control(kWordEditBase + 4));
    QVERIFY(box != nullptr && calibration != nullptr);
    QVERIFY(box->isChecked());
    QVERIFY(!calibration->isEnabled());
    QCOMPARE(b.workbench.config.ConfigWriteCount, 1u);
    box->click();
    QCOMPARE(b.workbench.config.ConfigWriteCount, 2u);
    QTRY_VERIFY(calibration->isEnabled());
    QVERIFY(b.Panes().contains("Calibration Programming: ON"));
    box->click();
    QCOMPARE(b.workbench.config.ConfigWriteCount, 1u);
    QTRY_VERIFY(!calibration->isEnabled());
    QVERIFY(b.Panes().contains("Calibration Programming: OFF"));

    // The 12-bit parts: the reset vector is written only with the box unticked.
    editor = b.Select(1);
    box = qobject_cast<QAbstractButton*>(editor->Control(kWriteDisable));
    QVERIFY(box != nullptr && box->isVisible() && box->isChecked());
    box->click();
    QCOMPARE(b.workbench.config.ConfigWriteCount, 3u);
    QTRY_VERIFY(b.Panes().contains("Reset Vector Programming: ON"));
  }

  // A typed value over the limit is stored masked (or 0) with the range
  // message; leaving the edit shows the stored value.
  void RangeErrorsShowTheirMessages() {
    Bench b({Named("PIC16F628A"), Named("P89C660")});
    CConfigEditor* editor = b.Select(0);
    auto* uid = qobject_cast<QLineEdit*>(editor->Control(kWordEditBase));
    QVERIFY(uid != nullptr);
    uid->setFocus();
    uid->selectAll();
    QTest::keyClicks(uid, "4000");
    QCOMPARE(b.workbench.config_block.UserIdWord(0), 0x0000);
    QCOMPARE(b.notifier.messages.back(), std::string("The Value must less than 0x3FFF !"));
    QCOMPARE(uid->text(), QString("4000"));
    QTRY_VERIFY(b.Panes().contains("USER ID0 (2000H): 0x0000"));
    editor->Control(kWordEditBase + 1)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(uid->text(), QString("0000"));

    editor = b.Select(1);
    auto* pages = qobject_cast<QLineEdit*>(editor->Control(kIspPagesEdit));
    pages->setFocus();
    pages->selectAll();
    QTest::keyClicks(pages, "09");
    QCOMPARE(b.workbench.config_block.config()[0], 0);
    QCOMPARE(b.notifier.messages.back(), std::string("The Value must less than 0x08H!"));
  }

  // Chips without a configuration area still fill the panes: the note of the
  // 8051 encryption table (kind 9) takes the whole width.
  void VoltageKindFillsTheSecondPane() {
    Bench b({Named("P87C51X2")});
    b.workbench.settings.selected_mfc = 0;
    b.workbench.settings.selected_chip = 0;
    b.view->ApplyChipChange(false);
    QVERIFY(b.view->SummaryPanes()->Second()->Text().startsWith("1.Encry.TB be used for APP and IDs."));
    QVERIFY(b.view->SummaryPanes()->Second()->isVisible());
    QVERIFY(!b.view->SummaryPanes()->First()->isVisible());
  }

  // The form lives as long as its chip: a new chip destroys it and the next
  // visit to the area builds the new chip's form; a language switch relabels it.
  void ChipChangeRebuildsAndLanguageRelabels() {
    Bench b({Named("ATmega328P"), Named("W25Q80DV")});
    QPointer<CConfigEditor> first = b.Select(0);
    QVERIFY(first != nullptr);
    b.workbench.settings.selected_chip = 1;
    b.view->ApplyChipChange(false);
    QVERIFY(first.isNull());
    QVERIFY(b.view->ConfigEditor() == nullptr);
    b.view->SwitchArea(kAreaConfig);
    QCOMPARE(b.view->ConfigEditor()->Family(), config_kind::kStatusTwoBytes);
    b.workbench.LanguageFlag = kLanguageChinese;
    b.view->Relabel();
    QCOMPARE(qobject_cast<QGroupBox*>(b.view->ConfigEditor()->Control(kGroupBase))->title(),
             QString::fromUtf8("设置状态寄存器值"));
  }
};

QTEST_MAIN(ConfigEditorTest)
#include "config_editor_test.moc"
