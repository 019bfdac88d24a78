// The chip selection dialog over a fake catalogue: the search text reaches the
// catalogue without blanks on every keystroke, the type filter refills from
// the first manufacturer, Cancel leaves the remembered state alone, and Select
// stores the choice only when both lists have one.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "fake_catalogue.h"
#include "gui/catalogue/chip_select_dlg.h"
#include "gui/shell/controls.h"

using brenvo::ChipDialogState;
using brenvo::gui::CChipSelectDlg;
using brenvo::gui::FindControl;
using brenvo::test::FakeCatalogue;
using brenvo::test::MakeChip;

namespace {

FakeCatalogue SmallCatalogue() {
  FakeCatalogue catalogue;
  catalogue.Add("ATMEL", MakeChip("AT28C256", 1, 3, 0x8000));
  catalogue.Add("ATMEL", MakeChip("AT89C51", 2, 40, 0x1000));
  catalogue.Add("ATMEL", MakeChip("ATF16V8B", 3, 230, 2194));
  catalogue.Add("WINBOND", MakeChip("W27C512", 1, 3, 0x10000));
  catalogue.Add("WINBOND", MakeChip("W25Q80", 1, 12, 0x100000));
  catalogue.Add("TI", MakeChip("74HC00", 5, 0, 0));
  return catalogue;
}

QListWidget* List(QWidget* dialog, int id) { return qobject_cast<QListWidget*>(FindControl(dialog, id)); }

QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

}  // namespace

class ChipSelectDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void OpensOnTheRememberedStateAndShowsTheTotal() {
    FakeCatalogue catalogue = SmallCatalogue();
    ChipDialogState state;
    state.mfc_position = 1;
    state.chip_position = 1;
    CChipSelectDlg dialog(&catalogue, state, 0);
    QCOMPARE(Items(List(&dialog, CChipSelectDlg::kMfcListId)), (QStringList{"ATMEL", "WINBOND", "TI"}));
    QCOMPARE(List(&dialog, CChipSelectDlg::kMfcListId)->currentRow(), 1);
    QCOMPARE(Items(List(&dialog, CChipSelectDlg::kChipListId)), (QStringList{"W27C512", "W25Q80"}));
    QCOMPARE(List(&dialog, CChipSelectDlg::kChipListId)->currentRow(), 1);
    QCOMPARE(qobject_cast<QLabel*>(FindControl(&dialog, CChipSelectDlg::kFullNameId))->text(),
             QString("WINBOND Corporation"));
    QCOMPARE(qobject_cast<QLabel*>(FindControl(&dialog, CChipSelectDlg::kTotalId))->text(), QString("6"));
    QCOMPARE(dialog.windowTitle(), QString("Select Device"));
  }

  // The dialog opens with the search field focused and the chip in use
  // selected, and "IC Total" counts what the filter lets through.
  void OpensOnTheChipInUseAndCountsTheFilter() {
    FakeCatalogue catalogue = SmallCatalogue();
    ChipDialogState state;
    CChipSelectDlg dialog(&catalogue, state, 0);
    dialog.PreselectChip(1, 1);  // WINBOND W25Q80, not the remembered positions
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(List(&dialog, CChipSelectDlg::kMfcListId)->currentRow(), 1);
    QCOMPARE(List(&dialog, CChipSelectDlg::kChipListId)->currentItem()->text(), QString("W25Q80"));
    auto* search = qobject_cast<QLineEdit*>(FindControl(&dialog, CChipSelectDlg::kSearchId));
    QCOMPARE(dialog.focusWidget(), search);
    auto* total = qobject_cast<QLabel*>(FindControl(&dialog, CChipSelectDlg::kTotalId));
    QCOMPARE(total->text(), QString("6"));
    QTest::keyClicks(search, "W2");
    QCOMPARE(total->text(), QString("2"));
    search->clear();
    QTest::keyClicks(search, "nothing");
    QCOMPARE(total->text(), QString("0"));
  }

  void SearchRefillsOnEveryKeystrokeWithBlanksRemoved() {
    FakeCatalogue catalogue = SmallCatalogue();
    ChipDialogState state;
    CChipSelectDlg dialog(&catalogue, state, 0);
    auto* search = qobject_cast<QLineEdit*>(FindControl(&dialog, CChipSelectDlg::kSearchId));
    catalogue.searched_texts.clear();
    QTest::keyClicks(search, "W 2 5");
    // One refill per keystroke, each with the blanks taken out.
    QCOMPARE(catalogue.searched_texts.size(), std::size_t{5});
    QCOMPARE(catalogue.searched_texts.back(), std::string("W25"));
    QCOMPARE(Items(List(&dialog, CChipSelectDlg::kMfcListId)), QStringList{"WINBOND"});
    QCOMPARE(Items(List(&dialog, CChipSelectDlg::kChipListId)), QStringList{"W25Q80"});
    // The working copy keeps the text as typed.
    QCOMPARE(QString(dialog.WorkingState().search_text.data()), QString("W 2 5"));

    // No match: both lists empty, no manufacturer name, the default picture.
    QTest::keyClicks(search, "ZZ");
    QCOMPARE(List(&dialog, CChipSelectDlg::kMfcListId)->count(), 0);
    QCOMPARE(List(&dialog, CChipSelectDlg::kChipListId)->count(), 0);
    QVERIFY(qobject_cast<QLabel*>(FindControl(&dialog, CChipSelectDlg::kFullNameId))->text().isEmpty());
    QVERIFY(!qobject_cast<QLabel*>(FindControl(&dialog, CChipSelectDlg::kLogoId))->pixmap().isNull());
  }

  void TypeFilterResetsToTheFirstManufacturerAndChip() {
    FakeCatalogue catalogue = SmallCatalogue();
    ChipDialogState state;
    state.mfc_position = 1;
    state.chip_position = 1;
    CChipSelectDlg dialog(&catalogue, state, 0);
    qobject_cast<QAbstractButton*>(FindControl(&dialog, CChipSelectDlg::kFirstTypeId + 1))
        ->click();  // ROM/FLASH/NVRAM
    QCOMPARE(dialog.WorkingState().type_filter, 1);
    QCOMPARE(Items(List(&dialog, CChipSelectDlg::kMfcListId)), (QStringList{"ATMEL", "WINBOND"}));
    QCOMPARE(List(&dialog, CChipSelectDlg::kMfcListId)->currentRow(), 0);
    QCOMPARE(Items(List(&dialog, CChipSelectDlg::kChipListId)), QStringList{"AT28C256"});
    QCOMPARE(List(&dialog, CChipSelectDlg::kChipListId)->currentRow(), 0);
  }

  void CancelKeepsThePreviousState() {
    FakeCatalogue catalogue = SmallCatalogue();
    ChipDialogState state;
    state.type_filter = 2;
    std::strcpy(state.search_text.data(), "AT");
    state.mfc_index = 0;
    state.chip_index = 1;
    const auto before = brenvo::EncodeChipDialogState(state);
    {
      CChipSelectDlg dialog(&catalogue, state, 0);
      qobject_cast<QAbstractButton*>(FindControl(&dialog, CChipSelectDlg::kFirstTypeId))->click();
      QTest::keyClicks(qobject_cast<QLineEdit*>(FindControl(&dialog, CChipSelectDlg::kSearchId)), "W");
      qobject_cast<QAbstractButton*>(FindControl(&dialog, CChipSelectDlg::kCancelId))->click();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(brenvo::EncodeChipDialogState(state), before);
  }

  void SelectStoresTheChoiceOnlyWhenThereIsOne() {
    FakeCatalogue catalogue = SmallCatalogue();
    ChipDialogState state;
    CChipSelectDlg dialog(&catalogue, state, 0);
    auto* select = qobject_cast<QAbstractButton*>(FindControl(&dialog, CChipSelectDlg::kSelectId));

    // An empty chip list: Select does nothing and the dialog stays open.
    QTest::keyClicks(qobject_cast<QLineEdit*>(FindControl(&dialog, CChipSelectDlg::kSearchId)), "nothing");
    dialog.show();
    select->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(state.chip_index, 0);
    QCOMPARE(state.search_text[0], '\0');

    // A real choice: the manufacturer and chip indexes and the dialog's state.
    auto* search = qobject_cast<QLineEdit*>(FindControl(&dialog, CChipSelectDlg::kSearchId));
    search->clear();
    QTest::keyClicks(search, "512");
    select->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(state.mfc_index, 1);
    QCOMPARE(state.chip_index, 0);
    QCOMPARE(QString(state.search_text.data()), QString("512"));
  }

  void WithoutCatalogueTheListsStayEmptyAndSelectDoesNothing() {
    ChipDialogState state;
    state.chip_index = 7;
    CChipSelectDlg dialog(nullptr, state, 1);
    dialog.show();
    qobject_cast<QAbstractButton*>(FindControl(&dialog, CChipSelectDlg::kSelectId))->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(state.chip_index, 7);
    QCOMPARE(qobject_cast<QLabel*>(FindControl(&dialog, CChipSelectDlg::kTotalLabelId))->text(),
             QString::fromUtf8("芯片总数:"));
  }

  void LongChineseSearchTextStaysValidInTheStateBlock() {
    FakeCatalogue catalogue = SmallCatalogue();
    ChipDialogState state;
    CChipSelectDlg dialog(&catalogue, state, 1);
    // 60 three-byte characters are 180 bytes: the block keeps whole
    // characters within its 99 bytes and stays terminated.
    auto* search = qobject_cast<QLineEdit*>(FindControl(&dialog, CChipSelectDlg::kSearchId));
    for (int i = 0; i < 60; ++i) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x82AF)));
      QApplication::sendEvent(search, &key);
    }
    QCOMPARE(search->text().size(), 60);
    const std::string stored(dialog.WorkingState().search_text.data());
    QCOMPARE(stored.size(), std::size_t{99});
    QCOMPARE(QString::fromStdString(stored), QString(33, QChar(0x82AF)));
  }
};

QTEST_MAIN(ChipSelectDlgTest)
#include "chip_select_dlg_test.moc"
