// The main frame: the menus laid out and relabelled from the relabel table in
// both languages, the check marks and the toolbar that follow language.dat,
// the toolbar order and tooltips, the view's controls relabelled with the
// menus (a switch there and back leaves every caption of the window, its
// protection panel and its configuration form as a window started in that
// language shows it), the address pane in both forms, the title, and a window that can
// be resized and maximised but not made smaller than the form.
#include "gui/shell/main_frame.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "catalogue_chip.h"
#include "core/shell/command_ids.h"
#include "core/shell/settings.h"
#include "fake_catalogue.h"
#include "gui/shell/controls.h"
#include "gui/shell/frame_texts.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

// A main frame over a small made-up catalogue and a temporary directory of its own, so a language
// stored by one test is not seen by another.
struct Fixture {
  QTemporaryDir dir;
  Workbench workbench;
  RecordingNotifier notifier;
  test::FakeCatalogue catalogue;
  // Declared last and so destroyed first, while the catalogue, notifier and workbench it was given
  // still exist.
  std::unique_ptr<CMainFrame> frame;

  // Without a value nothing is stored and the frame starts as on a first run. A given value must
  // be saved before the frame is built, since the frame takes its starting language from that
  // directory.
  explicit Fixture(std::optional<std::int32_t> stored_language = std::nullopt) {
    if (stored_language) SaveLanguage(Path(), *stored_language, notifier);
    // The order of these calls fixes the manufacturer numbers that CommandEnablingFollowsTheChip
    // uses: 0 is ATMEL, 1 LATTICE and 2 TI, each with a single chip at index 0.
    catalogue.Add("ATMEL", test::MakeChip("AT28C256", 1, 3, 0x8000));
    catalogue.Add("LATTICE", test::MakeChip("GAL16V8", 3, 230, 2194, 0x02000000));
    catalogue.Add("TI", test::MakeChip("74HC00", 5, 0, 0));
    frame = std::make_unique<CMainFrame>(workbench, &catalogue, notifier, Path());
  }
  std::filesystem::path Path() const { return dir.path().toStdString(); }
  // Both numbers count from 0 over the actions as they stand in the menu, separators included.
  // MenuItem(3, 3) is "Program(&P)" in the Device menu.
  QAction* MenuItem(int position, int sub) const {
    return frame->menuBar()->actions().at(position)->menu()->actions().at(sub);
  }
  // A widget of another kind, or none with this id, gives an empty string, so a comparison with a
  // real caption fails rather than passes.
  QString WidgetText(int id) const {
    QWidget* w = FindControl(frame->View(), id);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return {};
  }
};

// Every caption of the window in the order its widgets were made: the kind
// of widget, its id and its text.
QStringList Captions(const QWidget* root) {
  QStringList out;
  // The search goes down through all levels and takes in hidden widgets as well, so panels not on
  // show are compared too.
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
      text = b->text();
    } else if (auto* l = qobject_cast<const QLabel*>(w)) {
      text = l->text();
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
      text = g->title();
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
      // The contents of edit fields count as well, so a language switch that changes or clears an
      // entered value is noticed.
      text = e->text();
    } else {
      continue;
    }
    // Class and id are part of each line, so comparing two lists also finds a widget that was
    // added, lost or put in another order. The text is filled in last: a "%1" inside a caption is
    // then not taken for a place to fill.
    out << QStringLiteral("%1 #%2: %3")
               .arg(QLatin1String(w->metaObject()->className()))
               .arg(ControlId(w))
               .arg(text);
  }
  return out;
}

// Separators are kept as "|", so the result shows the grouping of the buttons as well as their
// order.
QStringList Tooltips(QToolBar* bar) {
  QStringList out;
  for (QAction* a : bar->actions()) out << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
  return out;
}

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void MenusCarryTheTableIdsAtTheTablePositions() {
    Fixture f;
    QCOMPARE(MenuRelabelTable().size(), std::size_t{43});
    for (const MenuRelabelRow& row : MenuRelabelTable()) {
      // Rows of kind 1 are entries inside a menu. Those of kind 0 name a top-level menu, have no
      // command to compare and are checked by their text in the language test below.
      if (row.kind != 1) continue;
      QAction* item = f.MenuItem(row.position, row.sub);
      QCOMPARE(CommandId(item), row.id);
      // The same QAction object, not just one with an equal id: what is enabled, checked or
      // relabelled through Command() is then what the menu shows.
      QCOMPARE(f.frame->Command(row.id), item);
    }
  }

  void LanguageSwitchRelabelsMenusToolbarsAndViewAndIsKept() {
    Fixture f;  // no language.dat: English
    QCOMPARE(f.workbench.LanguageFlag, kLanguageEnglish);
    QCOMPARE(f.frame->menuBar()->actions().at(3)->text(), QString("Device(&D)"));
    QVERIFY(f.frame->Command(cmd::kEnglishCommand)->isChecked());
    QVERIFY(!f.frame->Command(cmd::kChineseCommand)->isChecked());
    // The frame is never shown in this test. isVisibleTo asks whether the toolbar would be visible
    // if the frame were, where isVisible would be false for both.
    QVERIFY(f.frame->EnglishToolBar()->isVisibleTo(f.frame.get()));
    QVERIFY(!f.frame->ChineseToolBar()->isVisibleTo(f.frame.get()));
    QCOMPARE(f.WidgetText(view_ids::kErase), QString("Erase before programming"));

    f.frame->Command(cmd::kChineseCommand)->trigger();
    QCOMPARE(f.workbench.LanguageFlag, kLanguageChinese);
    // Read back from the directory rather than from the workbench, which shows that the switch was
    // stored at once and not left for the window's closing.
    QCOMPARE(LoadLanguage(f.Path()), kLanguageChinese);
    for (const MenuRelabelRow& row : MenuRelabelTable()) {
      // For a row of kind 0 just the position counts; the others need the menu and the entry
      // within it.
      const QString shown = row.kind == 0 ? f.frame->menuBar()->actions().at(row.position)->text()
                                          : f.MenuItem(row.position, row.sub)->text();
      QCOMPARE(shown, QString::fromUtf8(row.zh));
    }
    QVERIFY(f.frame->Command(cmd::kChineseCommand)->isChecked());
    QVERIFY(!f.frame->Command(cmd::kEnglishCommand)->isChecked());
    QVERIFY(f.frame->ChineseToolBar()->isVisibleTo(f.frame.get()));
    QVERIFY(!f.frame->EnglishToolBar()->isVisibleTo(f.frame.get()));
    QCOMPARE(f.frame->Command(cmd::kProgram)->toolTip(), QString::fromUtf8("编程芯片"));
    QCOMPARE(f.frame->Command(cmd::kProgram)->statusTip(), QString::fromUtf8("把缓冲区写入芯片"));
    QCOMPARE(f.WidgetText(view_ids::kErase), QString::fromUtf8("编程前擦除"));
    QCOMPARE(f.WidgetText(view_ids::kChipGroup), QString::fromUtf8("芯片选择"));
    QVERIFY(f.frame->InterfacePaneText().startsWith(QString::fromUtf8("接口版本:")));

    f.frame->Command(cmd::kEnglishCommand)->trigger();
    QCOMPARE(LoadLanguage(f.Path()), kLanguageEnglish);
    QCOMPARE(f.MenuItem(3, 3)->text(), QString("Program(&P)"));
    QCOMPARE(f.WidgetText(view_ids::kChipGroup), QString("Chip Select"));
    QCOMPARE(f.frame->InterfacePaneText(), QString("Interface Ver:"));
  }

  // A language switch and back, for a chip of each protection-panel kind
  // (sectors with 7 columns and the mode radios, the protect register, the
  // RC calibration read, the PIC18 user ID) with its configuration form
  // built: each caption is what a window started in that language shows.
  void LanguageRoundTripLeavesEveryCaptionAsBuilt_data() {
    QTest::addColumn<QString>("chip");
    for (const char* chip : {"AM29F002BT", "AT49F002T", "AT45DB321D", "ATMEGA8", "PIC18F4520"})
      QTest::newRow(chip) << QString::fromLatin1(chip);
  }
  void LanguageRoundTripLeavesEveryCaptionAsBuilt() {
    QFETCH(QString, chip);
    const SelectedChip record = test::ChipNamed(chip.toLatin1().constData());
    // An empty name means that ChipNamed found no record, and the row is then skipped rather than
    // failed.
    if (record.Name().empty()) QSKIP("the built catalogue is missing");
    // Both windows go through the same steps in the same order, because Captions lists widgets in
    // the order they were made. A step done for one window alone would make the lists differ
    // without a fault in the relabelling.
    const auto build = [&](Fixture& f) {
      f.frame->View()->InitialUpdate();
      // The chip is added after the fixture's own three, so its place is taken from what Add
      // returns.
      const ChipLocation at = f.catalogue.Add("CHIPS", record);
      f.workbench.settings.selected_mfc = at.mfc;
      f.workbench.settings.selected_chip = at.chip;
      f.frame->View()->ApplyChipChange(true);
      // The configuration form is built the first time its area is shown.
      if (auto* config = test::Control<QAbstractButton>(f.frame->View(), view_ids::kConfigRadio);
          config && config->isEnabled())
        config->click();
      QCoreApplication::processEvents();
    };
    Fixture english(kLanguageEnglish);
    build(english);
    Fixture chinese(kLanguageChinese);
    build(chinese);
    // Both lists are taken before the first switch: they are the reference for what a window
    // started in each language shows.
    const QStringList english_captions = Captions(english.frame.get());
    const QStringList chinese_captions = Captions(chinese.frame.get());
    // Two empty lists would compare equal, so this makes sure that captions were collected at all.
    QVERIFY(english_captions.join('\n').contains(QStringLiteral("Read")));

    english.frame->SetLanguage(kLanguageChinese);
    QCoreApplication::processEvents();
    // The switched window is held against one started in Chinese; further down, after switching
    // back, against its own captions from before.
    QCOMPARE(Captions(english.frame.get()), chinese_captions);
    english.frame->SetLanguage(kLanguageEnglish);
    QCoreApplication::processEvents();
    QCOMPARE(Captions(english.frame.get()), english_captions);
  }

  // Only 1 starts in Chinese. A stored 2 shows English menus and the English toolbar but checks
  // neither language command, which is why the check marks have columns of their own.
  void StoredLanguageDecidesTheStart_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("chinese_checked");
    QTest::addColumn<bool>("english_checked");
    QTest::newRow("1 Chinese") << 1 << true << false;
    QTest::newRow("0 English") << 0 << false << true;
    QTest::newRow("2 English, neither checked") << 2 << false << false;
  }
  void StoredLanguageDecidesTheStart() {
    QFETCH(int, stored);
    QFETCH(bool, chinese_checked);
    QFETCH(bool, english_checked);
    Fixture f(stored);
    QCOMPARE(f.frame->Command(cmd::kChineseCommand)->isChecked(), chinese_checked);
    QCOMPARE(f.frame->Command(cmd::kEnglishCommand)->isChecked(), english_checked);
    QCOMPARE(f.frame->ChineseToolBar()->isVisibleTo(f.frame.get()), stored == 1);
    QCOMPARE(f.frame->menuBar()->actions().at(0)->text(),
             stored == 1 ? QString::fromUtf8("文件(&F)") : QString("File(&F)"));
  }

  void BothToolbarsHoldTheSameTwentyFiveButtons() {
    Fixture f;
    for (QToolBar* bar : {f.frame->ChineseToolBar(), f.frame->EnglishToolBar()}) {
      const QList<QAction*> actions = bar->actions();
      // The 25 entries include the separators, which ToolbarLayout() marks with 0.
      QCOMPARE(actions.size(), 25);
      for (int i = 0; i < 25; ++i) {
        const int expected = ToolbarLayout()[static_cast<std::size_t>(i)];
        QCOMPARE(actions[i]->isSeparator(), expected == 0);
        if (expected != 0) {
          QCOMPARE(CommandId(actions[i]), expected);
          QVERIFY(!actions[i]->icon().isNull());
        }
      }
      // The entry at index 17 is a placeholder: it has an id and an icon, as the loop above
      // requires of entries other than separators, but stays disabled.
      QCOMPARE(CommandId(actions[17]), cmd::kToolbarSpacer);
      QVERIFY(!actions[17]->isEnabled());
    }
    QCOMPARE(Tooltips(f.frame->EnglishToolBar()).mid(0, 8),
             (QStringList{"Open file", "Save file", "|", "Open project", "Save project", "|", "Calculator", "|"}));
  }

  void AddressPaneFollowsTheChipProtocol() {
    Fixture f;
    f.frame->SetCurrentAddress(0x12ABCD);
    // Eight hexadecimal digits in two groups of four after two spaces: 0x12ABCD is padded to
    // 0012ABCD and split into "0012 ABCD".
    QCOMPARE(f.frame->AddressPaneText(), QString("  0012 ABCD"));
    QCOMPARE(qobject_cast<QLabel*>(FindControl(f.frame.get(), cmd::kAddressPane))->text(), QString("  0012 ABCD"));
    // Set on the chip directly, without ApplyChipChange, so the next SetCurrentAddress has to go
    // by the protocol at that moment. 1234 then shows as six decimal digits after four spaces.
    f.workbench.chip.protocol = 230;  // programmable logic: fuse numbers in decimal
    f.frame->SetCurrentAddress(1234);
    QCOMPARE(f.frame->AddressPaneText(), QString("    001234"));
  }

  void CommandEnablingFollowsTheChip() {
    Fixture f;
    f.workbench.settings.selected_mfc = 1;  // the GAL: no multi-programming, no hex find
    f.workbench.settings.selected_chip = 0;
    // Writing the settings alone changes no command; this call takes the selection over and brings
    // the commands up to date.
    f.frame->View()->ApplyChipChange(false);
    QVERIFY(f.frame->Command(cmd::kRead)->isEnabled());
    QVERIFY(!f.frame->Command(cmd::kMultiProgramming)->isEnabled());
    QVERIFY(!f.frame->Command(cmd::kFind)->isEnabled());
    // No project was opened in this test, so there is none to close.
    QVERIFY(!f.frame->Command(cmd::kProjectClose)->isEnabled());
    f.workbench.settings.selected_mfc = 2;  // a logic IC: only the test
    f.frame->View()->ApplyChipChange(false);
    QVERIFY(!f.frame->Command(cmd::kRead)->isEnabled());
    QVERIFY(f.frame->Command(cmd::kTest)->isEnabled());
    // Going back to the memory chip shows that what the GAL and the logic IC switched off comes on
    // again, and that the test command goes off.
    f.workbench.settings.selected_mfc = 0;
    f.frame->View()->ApplyChipChange(false);
    QVERIFY(f.frame->Command(cmd::kRead)->isEnabled());
    QVERIFY(!f.frame->Command(cmd::kTest)->isEnabled());
    QVERIFY(f.frame->Command(cmd::kFind)->isEnabled());
  }

  void FrameHasTheTitleAndGrows() {
    Fixture f;
    f.frame->show();
    // windowTitle() returns the text with Qt's "[*]" marker still in it. On screen the marker
    // becomes an asterisk only while the window counts as modified.
    QCOMPARE(f.frame->windowTitle(), QString("Brenvo v6.00[*]"));
    QVERIFY(!f.frame->isWindowModified());
    QVERIFY(f.frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(f.frame->minimumSize() != f.frame->maximumSize());
    const QSize form = f.frame->View()->minimumSize();
    f.frame->resize(f.frame->size() + QSize(200, 300));
    // Polled, since the layout may follow the resize with later events. Of the 300 px added to the
    // frame, the view must end at least 250 px above its minimum height.
    QTRY_VERIFY(f.frame->View()->height() >= form.height() + 250);
  }
};

QTEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
