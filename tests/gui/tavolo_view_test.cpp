// The main view: what a chip change does to the interface, area and option
// controls; the tester opening at once for SRAMs and logic ICs; the range
// edits' filter, address check and page rounding; the multi-programming
// refusal; the recent-chip menu; and positioning and area switching keeping
// the right top rows.
#include "gui/shell/tavolo_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/shell/command_ids.h"
#include "fake_catalogue.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/shell/controls.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;

// QTest carries the column values as QVariant, which needs SelectedChip to be a known metatype;
// the macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(brenvo::SelectedChip)

namespace {

// The view is declared last and so destroyed first, while the workbench, catalogue and notifier it
// points to are still alive.
struct Fixture {
  QTemporaryDir dir;
  Workbench workbench;
  RecordingNotifier notifier;
  test::FakeCatalogue catalogue;
  std::unique_ptr<CTavoloView> view;

  // The view is built over an empty catalogue and without InitialUpdate, so until Choose is called
  // no chip has been applied.
  Fixture() { view = std::make_unique<CTavoloView>(workbench, &catalogue, notifier, dir.path().toStdString()); }

  // Adds a chip and applies it as the selection dialog would.
  void Choose(const SelectedChip& chip, bool from_user_choice = true) {
    // The indices go into the settings before the call because ApplyChipChange reads the selection
    // from there. With from_user_choice false it acts as at start-up: the tester is not opened.
    const ChipLocation at = catalogue.Add("MAKER", chip);
    workbench.settings.selected_mfc = at.mfc;
    workbench.settings.selected_chip = at.chip;
    view->ApplyChipChange(from_user_choice);
  }
  template <class W = QWidget>
  W* Control(int id) const {
    return qobject_cast<W*>(FindControl(view.get(), id));
  }
  // The area radios shown, from the right edge leftwards; {-1} when two
  // neighbours leave a gap.
  QList<int> ShownAreasRightToLeft() const {
    QList<std::pair<int, int>> shown;
    for (int id :
         {view_ids::kCodeRadio, view_ids::kDataRadio, view_ids::kConfigRadio, view_ids::kExtraRadio}) {
      auto* radio = Control<QRadioButton>(id);
      // isVisibleTo asks whether the radio would show if the view did. The view is never shown in
      // these tests, so isVisible would be false for every radio.
      if (radio->isVisibleTo(view.get())) shown.append({radio->geometry().right(), id});
    }
    // Sorting by right edge, largest first, puts the rightmost radio at index 0, whatever order
    // the ids were listed in.
    std::sort(shown.begin(), shown.end(), [](auto a, auto b) { return a.first > b.first; });
    QList<int> ids;
    for (int i = 0; i < shown.size(); ++i) {
      // QRect::right() is the last pixel inside the rectangle, so touching neighbours differ by
      // one: a radio ending at 99 must be followed by one starting at 100.
      if (i > 0 && shown[i].first + 1 != Control<QRadioButton>(shown[i - 1].second)->geometry().left()) return {-1};
      ids << shown[i].second;
    }
    return ids;
  }
};

// Takes the chip by value and returns the changed copy, so a MakeChip result can be extended
// within a data row.
SelectedChip WithAreas(SelectedChip chip, std::uint32_t data_size, std::uint8_t config_kind) {
  chip.data_size = data_size;
  chip.config_kind = config_kind;
  return chip;
}

}  // namespace

class TavoloViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void ChipChangeSetsInterfaceAndAreas_data() {
    QTest::addColumn<SelectedChip>("chip");
    QTest::addColumn<bool>("zif_checked");
    QTest::addColumn<bool>("zif_enabled");
    QTest::addColumn<bool>("icsp_checked");
    QTest::addColumn<bool>("icsp_enabled");
    QTest::addColumn<bool>("vcc_enabled");
    QTest::addColumn<int>("interface_byte");
    QTest::addColumn<QList<int>>("areas");
    QTest::addColumn<QString>("range_end");

    // The byte 0x81 is 0x80 for ICSP plus 0x01 for its VCC. The chip's 0x800 bytes are shown as
    // 0x400 words, so the range ends at 3FF.
    QTest::newRow("ICSP only") << test::MakeChip("PIC16F84A", 2, 40, 0x800, 0x200000 | 0x01000000) << false
                               << false << true << true << true << 0x81 << QList<int>{view_ids::kCodeRadio}
                               << "000003FF";
    QTest::newRow("no ICSP") << test::MakeChip("AT28C256", 1, 3, 0x8000) << true << true << false << false
                             << false << 0 << QList<int>{view_ids::kCodeRadio} << "00007FFF";
    // ICSP is enabled but not selected, so the byte stays 0 and the VCC box stays disabled. The
    // areas are listed from the right edge, with code third although it is the one checked.
    QTest::newRow("ICSP allowed, all areas")
        << WithAreas(test::MakeChip("AT89S52", 2, 1, 0x2000, 0x100000 | 0x800), 0x100, 0x80) << true << true
        << false << true << false << 0
        << QList<int>{view_ids::kConfigRadio, view_ids::kDataRadio, view_ids::kCodeRadio,
                      view_ids::kExtraRadio}
        << "00001FFF";
    // This chip has data bytes but protocol 0, so only the code radio may show. Its code size of 0
    // must give an end of 0 and not wrap to FFFFFFFF.
    QTest::newRow("data without protocol is hidden")
        << WithAreas(test::MakeChip("74HC00", 5, 0, 0), 0x100, 0) << true << true << false << false << false
        << 0 << QList<int>{view_ids::kCodeRadio} << "00000000";
  }
  void ChipChangeSetsInterfaceAndAreas() {
    QFETCH(SelectedChip, chip);
    Fixture f;
    // The start-up form is used so that the 74HC00 row does not ask for the tester.
    f.Choose(chip, false);
    QTEST(f.Control<QRadioButton>(view_ids::kZif)->isChecked(), "zif_checked");
    QTEST(f.Control<QRadioButton>(view_ids::kZif)->isEnabled(), "zif_enabled");
    QTEST(f.Control<QRadioButton>(view_ids::kIcsp)->isChecked(), "icsp_checked");
    QTEST(f.Control<QRadioButton>(view_ids::kIcsp)->isEnabled(), "icsp_enabled");
    QTEST(f.Control<QCheckBox>(view_ids::kIcspVcc)->isEnabled(), "vcc_enabled");
    // The cast matches the int column; QTEST needs both sides to have the same type.
    QTEST(int(f.workbench.InterfaceByte), "interface_byte");
    QTEST(f.ShownAreasRightToLeft(), "areas");
    QTEST(f.Control<QLineEdit>(view_ids::kRangeEnd)->text(), "range_end");
    QCOMPARE(f.Control<QLineEdit>(view_ids::kRangeStart)->text(), QString("00000000"));
    // The whole range is selected after a chip change, so its edits show the limits but cannot be
    // typed into.
    QVERIFY(!f.Control<QLineEdit>(view_ids::kRangeEnd)->isEnabled());
    QVERIFY(f.Control<QRadioButton>(view_ids::kCodeRadio)->isChecked());
    QCOMPARE(f.Control<QPushButton>(view_ids::kChipButton)->text(),
             QString::fromUtf8(chip.Name().data(), chip.Name().size()));
  }

  void OptionsFollowTheChipFlags() {
    Fixture f;
    SelectedChip chip = test::MakeChip("W29C040", 1, 5, 0x80000, 0x8 | 0x10 | 0x4000);
    // The ID length is set separately, as MakeChip does not take it; the checks below expect the
    // ID option to be enabled and ticked.
    chip.id_length = 2;
    f.Choose(chip, false);
    QVERIFY(f.Control<QCheckBox>(view_ids::kSkipFF)->isEnabled() &&
            !f.Control<QCheckBox>(view_ids::kSkipFF)->isChecked());
    QVERIFY(f.Control<QCheckBox>(view_ids::kErase)->isChecked());
    QVERIFY(f.Control<QCheckBox>(view_ids::kVerify)->isChecked());
    QVERIFY(f.Control<QCheckBox>(view_ids::kCheckId)->isChecked() &&
            f.Control<QCheckBox>(view_ids::kCheckId)->isEnabled());
    QVERIFY(f.Control<QCheckBox>(view_ids::kUnprotectFirst)->isVisibleTo(f.view.get()) &&
            f.Control<QCheckBox>(view_ids::kUnprotectFirst)->isChecked());
    QVERIFY(!f.Control<QCheckBox>(view_ids::kProtectAfter)->isVisibleTo(f.view.get()));
    QVERIFY(f.Control<QCheckBox>(view_ids::kSerial)->isEnabled());

    // The same view now gets a chip without those flags or an ID length, so ticks left by the
    // first chip must be cleared, not just greyed.
    f.Choose(test::MakeChip("62256", 4, 210, 0x8000), false);
    QVERIFY(!f.Control<QCheckBox>(view_ids::kSkipFF)->isEnabled());
    QVERIFY(!f.Control<QCheckBox>(view_ids::kErase)->isChecked());
    QVERIFY(!f.Control<QCheckBox>(view_ids::kCheckId)->isChecked() &&
            !f.Control<QCheckBox>(view_ids::kCheckId)->isEnabled());
    QVERIFY(!f.Control<QCheckBox>(view_ids::kSerial)->isEnabled());
  }

  void InterfaceControlsSetTheInterfaceByte() {
    Fixture f;
    f.Choose(test::MakeChip("AT89S52", 2, 1, 0x2000, 0x100000));
    // Choosing ICSP switches its VCC on by itself, 0x80 + 0x01 = 0x81, and gives one notice with
    // the current limit.
    f.Control<QRadioButton>(view_ids::kIcsp)->click();  // ICSP: VCC on, notice shown
    QCOMPARE(int(f.workbench.InterfaceByte), 0x81);
    QVERIFY(f.Control<QCheckBox>(view_ids::kIcspVcc)->isChecked() &&
            f.Control<QCheckBox>(view_ids::kIcspVcc)->isEnabled());
    QCOMPARE(f.notifier.messages.size(), std::size_t{1});
    QVERIFY(f.notifier.messages[0].find("120 mA") != std::string::npos);
    // Clearing VCC takes away only the 0x01 and leaves ICSP selected.
    f.Control<QCheckBox>(view_ids::kIcspVcc)->click();  // no VCC through ICSP
    QCOMPARE(int(f.workbench.InterfaceByte), 0x80);
    // Going back to the socket clears both bits and also unticks and disables the VCC box, so no
    // supply setting is left behind for the next use of ICSP.
    f.Control<QRadioButton>(view_ids::kZif)->click();  // back to the socket
    QCOMPARE(int(f.workbench.InterfaceByte), 0);
    QVERIFY(!f.Control<QCheckBox>(view_ids::kIcspVcc)->isChecked() &&
            !f.Control<QCheckBox>(view_ids::kIcspVcc)->isEnabled());
  }

  void SerialOptionNeedsSettingsForTheChip() {
    Fixture f;
    f.Choose(test::MakeChip("AT28C256", 1, 3, 0x8000));
    // The click would tick the box; with no settings for this chip the view takes the tick back
    // and says what to do first.
    f.Control<QCheckBox>(view_ids::kSerial)->click();
    QVERIFY(!f.Control<QCheckBox>(view_ids::kSerial)->isChecked());
    QCOMPARE(f.notifier.messages.size(), std::size_t{1});
    QVERIFY(f.notifier.messages[0].starts_with("Set up the serial numbers"));
  }

  void PictureClickAsksForTheConnectionDiagram() {
    Fixture f;
    QSignalSpy diagram(f.view.get(), &CTavoloView::ConnectionDiagramRequested);
    // The right button comes first, so that a count of 0 proves only the left one asks for the
    // diagram.
    QTest::mouseClick(f.Control(view_ids::kPicture), Qt::RightButton);
    QCOMPARE(diagram.count(), 0);
    QTest::mouseClick(f.Control(view_ids::kPicture), Qt::LeftButton);
    QCOMPARE(diagram.count(), 1);
  }

  void ReadIdShowsItsFormOrHides() {
    Fixture f;
    f.Choose(test::MakeChip("AT89C51", 2, 1, 0x1000, 0x20));
    auto* text = f.Control<QLabel>(view_ids::kChipIdText);
    QVERIFY(!text->isVisibleTo(f.view.get()));
    // The bytes are little-endian words: 1E 51 reads as 511E and 06 00 as 0006. The leading word 2
    // is not printed.
    const std::uint8_t words[32] = {2, 0, 0x1E, 0x51, 0x06, 0x00};
    f.view->ShowReadId(words, 9);
    QVERIFY(text->isVisibleTo(f.view.get()));
    QCOMPARE(text->text(), QString("511E  0006"));
    // A first word of 9 gives no text, and the label must then hide, not keep the previous ID.
    const std::uint8_t unknown[32] = {9};
    f.view->ShowReadId(unknown, 9);
    QVERIFY(!text->isVisibleTo(f.view.get()));
    // The ID is shown once more so that the label is visible before the chip change; otherwise the
    // last check would pass without testing anything.
    f.view->ShowReadId(words, 9);
    f.Choose(test::MakeChip("AT89C52", 2, 1, 0x2000, 0x20));  // a chip change hides it again
    QVERIFY(!text->isVisibleTo(f.view.get()));
  }

  void SramAndLogicChosenByTheUserOpenTheTester() {
    Fixture f;
    // The spy is in place before the first chip, so it would also catch a wrong request for the
    // EEPROM, which the user chooses but which has no tester.
    QSignalSpy operations(f.view.get(), &CTavoloView::OperationRequested);
    f.Choose(test::MakeChip("AT28C256", 1, 3, 0x8000));
    f.Choose(test::MakeChip("74HC00", 5, 0, 0), false);  // start-up: no tester
    // Queued events are run before counting, so a request that was posted and not emitted at once
    // would still be seen.
    QCoreApplication::processEvents();
    QCOMPARE(operations.count(), 0);
    f.workbench.ProjectOpen = true;
    f.Choose(test::MakeChip("62256", 4, 210, 0x8000));
    QVERIFY(!f.workbench.ProjectOpen);  // a chip chosen by the user ends the project
    f.Choose(test::MakeChip("74HC00", 5, 0, 0));
    QCoreApplication::processEvents();
    // One request each for the SRAM and the logic IC, in the order they were chosen.
    QCOMPARE(operations.count(), 2);
    QCOMPARE(operations.at(0).at(0).value<OperationCode>(), OperationCode::kTest);
    QCOMPARE(operations.at(1).at(0).value<OperationCode>(), OperationCode::kTest);
  }

  void RangeEditsFilterAndCheckTheAddress() {
    Fixture f;
    f.Choose(test::MakeChip("AT28C256", 1, 3, 0x8000, 0x40));
    f.Control<QRadioButton>(view_ids::kRangePart)->click();  // Part
    auto* start = f.Control<QLineEdit>(view_ids::kRangeStart);
    auto* end = f.Control<QLineEdit>(view_ids::kRangeEnd);
    QVERIFY(start->isEnabled() && end->isEnabled());
    // The edit holds the full range end, and keyClicks would add to it, so it is emptied first.
    end->clear();
    // g and - are dropped without a message and the hex letters become capitals, which leaves 1FA.
    QTest::keyClicks(end, "1g-fa");
    QCOMPARE(end->text(), QString("1FA"));
    QVERIFY(f.notifier.messages.empty());
    end->clear();
    // 8, 80 and 800 are inside the chip; the fourth key makes 0x8000, one past 0x7FFF, and the
    // whole edit is emptied, not only the last digit.
    QTest::keyClicks(end, "8000");
    QCOMPARE(f.notifier.messages, std::vector<std::string>{"Out of Address of the device!"});
    QVERIFY(end->text().isEmpty());
    start->clear();
    // 0x7FFF is the last valid address; the message count stays at the one from the end edit.
    QTest::keyClicks(start, "7fff");
    QCOMPARE(start->text(), QString("7FFF"));
    QCOMPARE(f.notifier.messages.size(), std::size_t{1});

    f.Control<QRadioButton>(view_ids::kRangeAll)->click();  // All restores both edits
    QCOMPARE(end->text(), QString("00007FFF"));
    QCOMPARE(start->text(), QString("00000000"));
    QVERIFY(!start->isEnabled() && !end->isEnabled());
  }

  void EndAddressRoundsToWholePages_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("message");
    // With 256-byte pages an end address must be the last byte of a page: 0x1FE lies in the page
    // 100 to 1FF and moves up to 1ff. A corrected value is written in lower case without padding.
    QTest::newRow("1FE becomes 1ff") << "1FE" << "1ff" << true;
    // 0x1FF + 1 = 0x200 is a multiple of 256, so the text stays as typed, capitals included.
    QTest::newRow("1FF stays") << "1FF" << "1FF" << false;
    // Address 0 lies in the first page, whose last byte is ff.
    QTest::newRow("0 becomes ff") << "0" << "ff" << true;
  }
  void EndAddressRoundsToWholePages() {
    QFETCH(QString, typed);
    Fixture f;
    SelectedChip chip = test::MakeChip("AT45DB011", 1, 20, 0x20000, 0x400000);
    // The page size for this chip comes from param_c; the message below names the same 256 bytes.
    chip.param_c = 256;
    f.Choose(chip);
    f.Control<QRadioButton>(view_ids::kRangePart)->click();
    auto* end = f.Control<QLineEdit>(view_ids::kRangeEnd);
    end->clear();
    QTest::keyClicks(end, typed);
    QTest::keyClick(end, Qt::Key_Return);  // leaves the edit the way focus loss does
    QTEST(end->text(), "shown");
    QFETCH(bool, message);
    // One message when the address was moved and none when it already ended a page.
    QCOMPARE(f.notifier.messages.size(), std::size_t{message ? 1u : 0u});
    if (message) QVERIFY(f.notifier.messages[0].starts_with("Programming page size is 256 bytes"));
  }

  void MultiProgrammingRefusesLogicDevices() {
    Fixture f;
    QSignalSpy multi(f.view.get(), &CTavoloView::MultiProgrammingRequested);
    f.Choose(test::MakeChip("GAL16V8", 3, 230, 2194, 0x02000000));
    f.view->OnCommand(cmd::kMultiProgramming);
    QCOMPARE(f.notifier.messages, std::vector<std::string>{"Not Support This kind of Device for multi prog.!"});
    // The refusal must come before the request, so no signal may be emitted for the GAL.
    QCOMPARE(multi.count(), 0);
    f.Choose(test::MakeChip("AT28C256", 1, 3, 0x8000));
    f.view->OnCommand(cmd::kMultiProgramming);
    QCOMPARE(multi.count(), 1);
    // The second argument is the last address of the range, 0x8000 - 1.
    QCOMPARE(multi.at(0).at(1).toUInt(), 0x7FFFu);
  }

  void RecentMenuListsTheChipsAndAppliesTheChosenOne() {
    Fixture f;
    f.catalogue.Add("ACME", test::MakeChip("FIRST", 1, 3, 0x100));
    f.catalogue.Add("ACME", test::MakeChip("SECOND", 1, 3, 0x200));
    f.catalogue.Add("ZETA", test::MakeChip("THIRD", 1, 3, 0x400));
    // FIRST is chosen, then SECOND, THIRD and FIRST again. The repeated chip moves to the top and
    // is not listed twice, so the menu reads FIRST, THIRD, SECOND.
    for (auto [mfc, chip] : {std::pair{0, 0}, {0, 1}, {1, 0}, {0, 0}}) {
      f.workbench.settings.selected_mfc = mfc;
      f.workbench.settings.selected_chip = chip;
      f.view->ApplyChipChange(true);
    }
    QMenu* menu = f.view->BuildRecentMenu();
    QStringList texts;
    QList<int> ids;
    for (QAction* a : menu->actions()) {
      texts << a->text();
      ids << CommandId(a);
    }
    QCOMPARE(texts, (QStringList{"ACME \tFIRST", "ZETA \tTHIRD", "ACME \tSECOND", " \t--Recent 10 --"}));
    // The ids follow the position in the menu and not the chip, so the same command can mean
    // another chip after the list has changed.
    QCOMPARE(ids, (QList<int>{cmd::kRecentFirst, cmd::kRecentFirst + 1, cmd::kRecentFirst + 2,
                              cmd::kRecentTitle}));
    QVERIFY(!menu->actions().last()->isEnabled());

    // Index 2 is SECOND. Applying it moves it to the top, so the list becomes SECOND, FIRST,
    // THIRD, and the next command, kRecentFirst + 1, now picks FIRST where it was THIRD before.
    menu->actions().at(2)->trigger();
    QCOMPARE(f.Control<QPushButton>(view_ids::kChipButton)->text(), QString("SECOND"));
    QCOMPARE(f.workbench.settings.recent.chip[0], 1);
    f.view->OnCommand(cmd::kRecentFirst + 1);  // the command route of the same menu
    QCOMPARE(f.Control<QPushButton>(view_ids::kChipButton)->text(), QString("FIRST"));
  }

  // A stored choice the catalogue does not have (an old config.dat, a recent
  // entry over a newer catalogue) names the chip it lost and keeps the chip
  // in use with everything shown for it; at start-up no chip is selected.
  void AChipOutsideTheCatalogueKeepsTheChipInUse() {
    Fixture f;
    f.view->InitialUpdate();  // no config.dat: the choice 0/0, and the catalogue is still empty
    QCOMPARE(f.notifier.messages,
             (std::vector<std::string>{
                 "The stored chip choice (manufacturer 0, chip 0) is not in the catalogue; no "
                 "chip is selected."}));
    QCOMPARE(f.Control<QLabel>(view_ids::kCapacityText)->text(), QString());  // no size without a chip

    SelectedChip chip = test::MakeChip("W27C512", 1, 19, 0x10000);
    chip.data_size = 0x100;
    f.Choose(chip);
    // The data area is added to the text as a second size; both are given in hex bytes.
    QCOMPARE(f.Control<QLabel>(view_ids::kCapacityText)->text(), QString("0x10000 Bytes + 0x100 Bytes"));
    // A marker in the code buffer: if the refused choice were applied after all and the buffers
    // set up again, this byte would be lost.
    f.workbench.buffers.CodeBuffer[7] = 0x12;
    const ChipLocation in_use{f.workbench.settings.selected_mfc, f.workbench.settings.selected_chip};
    // The manufacturer exists but has no chip 250, so the message can name MAKER; the start-up
    // message above had only the numbers.
    f.workbench.settings.selected_chip = 250;
    f.view->ApplyChipChange(true);
    QCOMPARE(
        f.notifier.messages.back(),
        std::string(
            "The stored chip choice (MAKER, chip 250) is not in the catalogue; the previous chip is kept."));
    QCOMPARE(f.Control<QPushButton>(view_ids::kChipButton)->text(), QString("W27C512"));
    QCOMPARE(f.workbench.buffers.CodeBuffer[7], std::uint8_t{0x12});
    // The bad index in the settings is put back to the chip in use, so that settings and display
    // agree again.
    QCOMPARE(f.workbench.settings.selected_chip, in_use.chip);
    // Only W27C512 is recorded; neither the failed start-up choice nor chip 250 enters the recent
    // list.
    QCOMPARE(f.workbench.settings.recent.count, 1);
  }

  void ShowBufferPositionTopsTheRowOrTheLastPage_data() {
    QTest::addColumn<std::uint32_t>("data_size");
    QTest::addColumn<std::uint32_t>("top_row");
    // A row holds 16 bytes, so address 0x1234 is in row 0x123. With 0x1000 rows there is enough
    // below it to put it on top.
    QTest::newRow("row 0x123 on top") << std::uint32_t{0x10000} << std::uint32_t{0x123};
    // 0x1300 bytes are 0x130 rows, so the last full page starts at 0x120. Row 0x123 cannot be on
    // top and appears as the fourth row of that page.
    QTest::newRow("last 16 rows") << std::uint32_t{0x1300} << std::uint32_t{0x130 - 16};
  }
  void ShowBufferPositionTopsTheRowOrTheLastPage() {
    QFETCH(std::uint32_t, data_size);
    Fixture f;
    // The code area ends at 0xFFF, so 0x1234 is an address that only the data area has.
    f.Choose(WithAreas(test::MakeChip("AT89C51", 2, 1, 0x1000), data_size, 0));
    f.view->ShowBufferPosition(1, 0x1234);
    QCOMPARE(f.view->ActiveArea(), 1);
    QVERIFY(f.Control<QRadioButton>(view_ids::kDataRadio)->isChecked());
    QTEST(f.view->TopRow(), "top_row");
    // The scroll bar must follow the jump; otherwise the next scroll would start from the old
    // position.
    QCOMPARE(std::uint32_t(f.view->BufferScrollBar()->value()), f.view->TopRow());
  }

  void SwitchingAreasRestoresTheSavedTopRows() {
    Fixture f;
    f.Choose(WithAreas(test::MakeChip("AT89C51", 2, 1, 0x10000), 0x1000, 0x80));
    // Code is scrolled to row 0x40 first; this position has to survive the visits to the data and
    // configuration areas.
    f.view->BufferScrollBar()->setValue(0x40);
    QCOMPARE(f.view->TopRow(), 0x40u);
    f.Control<QRadioButton>(view_ids::kDataRadio)->click();  // data
    // An area not yet scrolled starts at row 0 and does not take over the row of the area just
    // left.
    QCOMPARE(f.view->TopRow(), 0u);
    // The argument is relative: 0 + 5 puts data on row 5, which is checked when the test comes
    // back to it.
    f.view->ScrollBufferRows(5);
    f.Control<QRadioButton>(view_ids::kConfigRadio)->click();  // configuration hides the list
    QVERIFY(!f.view->BufferList()->isVisibleTo(f.view.get()));
    f.Control<QRadioButton>(view_ids::kCodeRadio)->click();
    // The configuration area has no list of its own to scroll, and passing through it must not
    // overwrite the row saved for code.
    QCOMPARE(f.view->TopRow(), 0x40u);
    QVERIFY(f.view->BufferList()->isVisibleTo(f.view.get()));
    f.Control<QRadioButton>(view_ids::kDataRadio)->click();
    QCOMPARE(f.view->TopRow(), 5u);
    // The wheel scrolls within the area and stops at its last page.
    f.view->ScrollBufferRows(100000);
    // The data area has 0x1000 / 16 = 0x100 rows, so the top row stops at 0x100 - 16 = 0xF0 with
    // the last 16 rows in view.
    QCOMPARE(f.view->TopRow(), 0x100u - 16);
  }
};

QTEST_MAIN(TavoloViewTest)
#include "tavolo_view_test.moc"
