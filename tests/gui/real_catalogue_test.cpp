// The chip dialog and the main view over the real catalogue library: a chip
// found with a search text that has a blank in it reaches the view with its
// own geometry, and is remembered in config.dat.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/catalogue/catalogue.h"
#include "core/shell/settings.h"
#include "core/workbench.h"
#include "gui/catalogue/chip_select_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;

class RealCatalogueTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void FindAndApplyAChip() {
    RecordingNotifier notifier;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Load(notifier, kLanguageEnglish);
    // A null catalogue ends the test here, before the dialog and the view get the raw pointer; the
    // first notifier message, if there is one, becomes the failure text.
    QVERIFY2(catalogue != nullptr, notifier.messages.empty() ? "" : notifier.messages[0].c_str());

    QTemporaryDir dir;
    Workbench workbench;
    CChipSelectDlg dialog(catalogue.get(), workbench.settings.chip_dialog, kLanguageEnglish);
    // The blank must not keep the search from matching AT28C256, and the text is stored as typed,
    // blank included, which the last check reads back from disk.
    QTest::keyClicks(qobject_cast<QLineEdit*>(FindControl(&dialog, CChipSelectDlg::kSearchId)), "AT28 C256");
    auto* chips = qobject_cast<QListWidget*>(FindControl(&dialog, CChipSelectDlg::kChipListId));
    QVERIFY(!chips->findItems("AT28C256", Qt::MatchExactly).isEmpty());
    chips->setCurrentItem(chips->findItems("AT28C256", Qt::MatchExactly).first());
    qobject_cast<QAbstractButton*>(FindControl(&dialog, CChipSelectDlg::kSelectId))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    CTavoloView view(workbench, catalogue.get(), notifier, dir.path().toStdString());
    // The dialog leaves its choice in chip_dialog; it has to be copied into the selection first,
    // because ApplyChipChange takes the chip from there.
    workbench.settings.selected_mfc = workbench.settings.chip_dialog.mfc_index;
    workbench.settings.selected_chip = workbench.settings.chip_dialog.chip_index;
    view.ApplyChipChange(true);
    QCOMPARE(qobject_cast<QPushButton*>(FindControl(&view, view_ids::kChipButton))->text(),
             QString("AT28C256"));
    // The end is the chip's last byte address: 0x8000 bytes give 0x8000 - 1 = 7FFF, padded to
    // eight digits.
    QCOMPARE(qobject_cast<QLineEdit*>(FindControl(&view, view_ids::kRangeEnd))->text(), QString("00007FFF"));

    // A fresh ConfigFile is filled from the temporary directory, so these values come from what
    // the view wrote and not from the workbench in memory.
    ConfigFile stored;
    QVERIFY(LoadConfig(dir.path().toStdString(), stored));
    QCOMPARE(stored.recent.count, 1);
    QCOMPARE(stored.selected_chip, workbench.settings.chip_dialog.chip_index);
    QCOMPARE(QString(stored.chip_dialog.search_text.data()), QString("AT28 C256"));
  }
};

QTEST_MAIN(RealCatalogueTest)
#include "real_catalogue_test.moc"
