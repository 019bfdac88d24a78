// The operation dialog over an emulated programmer: programming, reading and
// verifying a chip through it, the mismatch prompt's three answers, the status
// line's colours, the area boxes a chip and an operation allow, the keys that
// must not start or close it, the reduced model refusing ICSP without sending
// anything, and the view's options reaching the dialog.
#include "gui/operations/operation_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <random>

#include "catalogue_chip.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/link/identity.h"
#include "core/shell/chip_selection.h"
#include "core/shell/command_ids.h"
#include "core/shell/view_rules.h"
#include "emulated_workbench.h"
#include "emulator/in_process_transport.h"
#include "fake_catalogue.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/operations/mismatch_dlg.h"
#include "gui/operations/operation_opener.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"
#include "gui/widgets/status_tone.h"

using namespace brenvo;
using namespace brenvo::gui;
using brenvo::test::ChipNamed;
using brenvo::test::Control;

namespace {

// A Workbench on one emulated programmer with `chip` selected and in the socket.
struct Bench : test::EmulatedWorkbench {
  // The base class is built first and puts `chip` in the emulated programmer; only then does wb
  // exist for SelectChip to make the same chip the selected one. A test that passes no identity
  // gets the default emulated programmer.
  explicit Bench(const SelectedChip& chip, emu::EmulatedIdentity identity = {})
      : EmulatedWorkbench(chip, identity) {
    SelectChip(wb, chip);
  }

  // Derives the options from the selected chip instead of from a view: the ID check is on only for
  // a chip that has an ID, and the erase only for one flagged erasable. The dialog is shown, not
  // executed modally, so the call returns and the test drives it. It is handed wb, notifier and
  // choices of this Bench, so declare the Bench before the dialog and let it go last.
  std::unique_ptr<COperationDlg> Dialog(OperationCode code) {
    OperationOptions options;
    options.check_id = wb.chip.id_length > 0;
    options.erase_before = (wb.chip.flags & chip_flags::kErasable) != 0;
    SetWholeRange(wb.chip, options);
    auto dialog = std::make_unique<COperationDlg>(wb, notifier, choices, code, options);
    dialog->show();
    return dialog;
  }
  // Hands out a reference to the emulator's own storage, which stays in use after With has
  // returned. The tests therefore touch it before a run starts or after it has ended, not during
  // one.
  std::vector<std::uint8_t>& ChipCode() {
    return *emulator.With(1, [](emu::EmulatedProgrammer& p) { return &p.area(emu::Area::kCode); });
  }
  // A view, not a copy: its length is the code size of the chip selected at the time of the call.
  // Writing through it leaves the stored checksum as it was, so a test that fills the buffer calls
  // ShowBufferSum afterwards.
  std::span<std::uint8_t> Code() { return {wb.buffers.CodeBuffer.data(), wb.chip.code_size}; }
  // The two Code() calls make separate spans, but both look at the same buffer, so their begin and
  // end form a valid pair.
  std::vector<std::uint8_t> CodeCopy() { return {Code().begin(), Code().end()}; }

  ProgramAreaChoices choices;
};

// Clicks OK and waits for the run to end; the `stopped` argument of the end.
bool RunOk(COperationDlg& dialog) {
  // Connected before the click, so that the end of the run cannot come before anyone is listening.
  QSignalSpy finished(&dialog, &COperationDlg::OperationFinished);
  Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
  // A run that has not ended after 20 s counts as stopped, which makes the tests that expect a
  // completed run fail here instead of reading a missing argument. Tests that expect true also
  // check the status text, which tells the two cases apart.
  if (!finished.wait(20000)) return true;
  return finished.first().first().toBool();
}

QStringList LogLines(const COperationDlg& dialog) {
  QStringList lines;
  auto* log = Control<QListWidget>(&dialog, COperationDlg::kLogId);
  for (int i = 0; i < log->count(); ++i) lines << log->item(i)->text();
  return lines;
}

QString StatusText(const COperationDlg& dialog) {
  return Control<QLabel>(&dialog, COperationDlg::kStatusId)->text();
}
// The mask drops the alpha byte, which QColor::rgb() fills with 0xFF, so the result can be
// compared with Colours() on red, green and blue alone.
std::pair<QRgb, QRgb> StatusLineColours(const COperationDlg& dialog) {
  const QPalette palette = Control<QLabel>(&dialog, COperationDlg::kStatusId)->palette();
  return {palette.color(QPalette::WindowText).rgb() & 0xFFFFFF,
          palette.color(QPalette::Window).rgb() & 0xFFFFFF};
}
std::pair<QRgb, QRgb> Colours(StatusTone tone) {
  const auto c = ColoursOf(tone);
  return {c.text & 0xFFFFFF, c.background & 0xFFFFFF};
}

// Answers each mismatch prompt as it opens with the next button, and keeps
// the prompt texts.
class PromptAnswerer : public QObject {
 public:
  // Works by polling because the test is itself blocked in RunOk while a prompt is open; the timer
  // still ticks in the event loop that runs then. Create it before RunOk. The answers are used up
  // from the front, one for each prompt.
  explicit PromptAnswerer(QList<int> buttons) : buttons_(std::move(buttons)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      // Most ticks find no modal window, or one that is not a mismatch prompt; the cast then gives
      // null and the tick does nothing.
      auto* prompt = qobject_cast<CMismatchDlg*>(QApplication::activeModalWidget());
      if (prompt == nullptr || !prompt->isVisible()) return;
      // Read before the click below, which may close the prompt.
      prompts << Control<QLabel>(prompt, CMismatchDlg::kTextId)->text();
      // With no answers left the prompt is stopped, so an unexpected one ends the run and shows up
      // in `prompts` instead of hanging the test.
      const int id = buttons_.isEmpty() ? CMismatchDlg::kStopId : buttons_.takeFirst();
      Control<QPushButton>(prompt, id)->click();
    });
    timer_.start(5);
  }
  QStringList prompts;

 private:
  QList<int> buttons_;
  QTimer timer_;
};

}  // namespace

// Each test builds its own workbench, so none depends on what another left behind. A slot whose
// name ends in _data supplies the rows for the slot of the same name, which Qt Test runs once for
// each row.
class OperationDlgTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The three looks of a status line differ from each other in both colours
  // and each reads well (contrast of 7:1 at least).
  void StatusTonesAreDistinctAndReadable() {
    const StatusTone tones[] = {StatusTone::kNeutral, StatusTone::kSuccess, StatusTone::kFailure};
    for (StatusTone a : tones) {
      const auto c = ColoursOf(a);
      // The tone's number is the failure message, to tell which of the three is hard to read.
      QVERIFY2(ContrastRatio(c.text, c.background) >= 7.0, qPrintable(QString::number(int(a))));
      for (StatusTone b : tones) {
        if (a == b) continue;
        QVERIFY(c.text != ColoursOf(b).text && c.background != ColoursOf(b).background);
      }
    }
    // Checks the measure itself, without which the 7:1 above would mean little. Black on white is
    // the largest possible ratio: (1 + 0.05) / (0 + 0.05) = 21.
    QCOMPARE(ContrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0);
  }

  void ProgramThenReadBackThroughTheDialog() {
    Bench b(ChipNamed("AT24C02"));
    // The end address and the comparisons below are written for exactly 0x100 bytes.
    QVERIFY(b.wb.chip.code_size == 0x100);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (auto& byte : b.Code()) byte = static_cast<std::uint8_t>(rng());
    // The bytes were written straight into the buffer; this brings the stored checksum back in
    // line with them before programming.
    ShowBufferSum(b.wb.buffers, b.wb.chip);
    // Kept apart because the buffer is cleared before the read; both the chip and the buffer are
    // later compared with this copy.
    const std::vector<std::uint8_t> written = b.CodeCopy();

    auto program = b.Dialog(OperationCode::kProgram);
    QCOMPARE(program->windowTitle(), QString("Chip Program"));
    // The range end is the last address, not the size: 0x100 bytes end at 0xFF, shown with eight
    // digits.
    QCOMPARE(Control<QLineEdit>(program.get(), COperationDlg::kEndEditId)->text(), QString("000000FF"));
    QVERIFY(!RunOk(*program));
    // Looks into the emulated chip directly, so programming is proved without relying on the read
    // that follows.
    QCOMPARE(std::vector<std::uint8_t>(b.ChipCode().begin(), b.ChipCode().begin() + 0x100), written);
    QCOMPARE(StatusText(*program), QString(OperationText(texts::kProgramOk, kLanguageEnglish)));
    QCOMPARE(StatusLineColours(*program), Colours(StatusTone::kSuccess));
    QVERIFY(LogLines(*program).contains("Programming Successful! "));
    // The dialog stays open with its buttons back for another run.
    QVERIFY(program->isVisible());
    QVERIFY(Control<QPushButton>(program.get(), COperationDlg::kOkId)->isEnabled());
    QVERIFY(Control<QPushButton>(program.get(), COperationDlg::kCancelId)->isEnabled());
    program.reset();

    // Without clearing the buffer, a read that transferred nothing would still find the right
    // bytes there.
    std::fill(b.Code().begin(), b.Code().end(), 0x00);
    auto read = b.Dialog(OperationCode::kRead);
    // A read shows dashes in place of a start address.
    QCOMPARE(Control<QLineEdit>(read.get(), COperationDlg::kStartEditId)->text(), QString("--------"));
    QSignalSpy refresh(read.get(), &COperationDlg::RefreshBufferViewRequested);
    QSignalSpy config(read.get(), &COperationDlg::ConfigChangedRequested);
    QVERIFY(!RunOk(*read));
    QCOMPARE(b.CodeCopy(), written);
    QCOMPARE(StatusText(*read), QString(OperationText(texts::kReadOk, kLanguageEnglish)));
    // These two requests may arrive after OperationFinished, so the check keeps the event loop
    // going until the count is right or the time is up.
    QTRY_COMPARE(refresh.count(), 1);
    QTRY_COMPARE(config.count(), 1);
    QVERIFY(read->grab().save(QStringLiteral(BRENVO_ARTEFACT_DIR "/operation_dialog.png")));
  }

  // The test plants three differences. `differences` is what the dialog counted, `marks` is what
  // was marked in the buffer, and `prompts` is how often the user was asked.
  void VerifyAsksAboutDifferences_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("differences");
    QTest::addColumn<int>("marks");
    constexpr int kGo = CMismatchDlg::kContinueId, kAll = CMismatchDlg::kMarkAllId,
                  kStop = CMismatchDlg::kStopId;
    QTest::newRow("continue each time") << QList<int>{kGo, kGo, kGo} << 3 << 3 << 3;
    // One answer covers the rest: the other two differences are counted and marked without another
    // prompt.
    QTest::newRow("mark all at once") << QList<int>{kAll} << 1 << 3 << 3;
    QTest::newRow("continue, then mark all") << QList<int>{kGo, kAll} << 2 << 3 << 3;
    // The byte being asked about is already counted and marked when Stop is pressed, hence 1 and
    // not 0; the differences at 0x20 and 0xC3 are never reached.
    QTest::newRow("stop at the first") << QList<int>{kStop} << 1 << 1 << 1;
  }
  void VerifyAsksAboutDifferences() {
    QFETCH(QList<int>, answers);
    QFETCH(int, prompts);
    QFETCH(int, differences);
    QFETCH(int, marks);
    Bench b(ChipNamed("AT24C02"));
    std::mt19937 rng(11);
    for (auto& byte : b.Code()) byte = static_cast<std::uint8_t>(rng());
    ShowBufferSum(b.wb.buffers, b.wb.chip);
    std::copy(b.Code().begin(), b.Code().end(), b.ChipCode().begin());
    // Flipping all bits guarantees a difference whatever the random byte was, for example 0x5A
    // becomes 0xA5. The rest of the chip stays equal to the buffer.
    for (std::uint32_t at : {0x10u, 0x20u, 0xC3u})
      b.ChipCode()[at] = static_cast<std::uint8_t>(b.Code()[at] ^ 0xFF);

    auto verify = b.Dialog(OperationCode::kVerify);
    PromptAnswerer answerer(answers);
    // A verify that found differences ends as stopped, even when each prompt was answered with
    // Continue.
    QVERIFY(RunOk(*verify));
    QCOMPARE(answerer.prompts.size(), prompts);
    // The first prompt is for 0x10, the lowest of the three addresses. The address is shown in two
    // groups of four digits, and the space at the end belongs to the text.
    QCOMPARE(
        answerer.prompts.first(),
        QString::asprintf(
            "Memory Area: CODE MEMORY\nAddress: 0x 0000 0010\nBuffer Value: 0x %.2X\nChip Value: 0x %.2X ",
            b.Code()[0x10], b.ChipCode()[0x10]));
    QCOMPARE(int(verify->State().differences), differences);
    // Counts marks of value 1 over the whole chip, so a mark on a byte that is equal would be
    // noticed too.
    QCOMPARE(int(std::count(b.wb.buffers.CodeMarks.data(), b.wb.buffers.CodeMarks.data() + 0x100, 1)), marks);
    QCOMPARE(StatusText(*verify), QString("Verify Result(differencequantity):    %1").arg(differences));
    QCOMPARE(StatusLineColours(*verify), Colours(StatusTone::kFailure));
  }

  void VerifyOfAnEqualChipAsksNothing() {
    Bench b(ChipNamed("AT24C02"));
    std::copy(b.Code().begin(), b.Code().end(), b.ChipCode().begin());
    auto verify = b.Dialog(OperationCode::kVerify);
    // An empty answer list still watches: a prompt that should not appear would be recorded and
    // stopped.
    PromptAnswerer answerer({});
    QVERIFY(!RunOk(*verify));
    QVERIFY(answerer.prompts.isEmpty());
    QCOMPARE(StatusText(*verify), QString("Verify Result: Successful! "));
    QCOMPARE(StatusLineColours(*verify), Colours(StatusTone::kSuccess));
  }

  void AreaBoxesFollowTheChipAndTheOperation_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QList<int>>("disabled");
    constexpr int kCode = COperationDlg::kCodeBoxId, kConfig = COperationDlg::kConfigBoxId;
    // A chip that has a configuration area which can be written but not read back.
    constexpr quint32 kConfigNoReadBack = chip_flags::kConfigArea | chip_flags::kNoConfigReadBack;
    QTest::newRow("no data area, flags 0")
        << 0u << 1 << QList<int>{kCode} << QList<int>{kCode} << QList<int>{};
    // The box stays visible but is unticked and locked, since a read cannot fetch that area.
    // Verify needs the same reading, so its row expects the same.
    QTest::newRow("config not read back: read")
        << kConfigNoReadBack << 1 << QList<int>{kCode, kConfig} << QList<int>{kCode} << QList<int>{kConfig};
    QTest::newRow("config not read back: verify")
        << kConfigNoReadBack << 4 << QList<int>{kCode, kConfig} << QList<int>{kCode} << QList<int>{kConfig};
    // Programming only has to write the area, so here the box is ticked and free to change.
    QTest::newRow("config not read back: program")
        << kConfigNoReadBack << 2 << QList<int>{kCode, kConfig} << QList<int>{kCode, kConfig} << QList<int>{};
  }
  void AreaBoxesFollowTheChipAndTheOperation() {
    QFETCH(quint32, flags);
    QFETCH(int, operation);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, ticked);
    QFETCH(QList<int>, disabled);
    Workbench wb;
    RecordingNotifier notifier;
    ProgramAreaChoices choices;
    // The package suffix is there on purpose: the title is expected to show only the part before
    // the @.
    SelectChip(wb, test::MakeChip("TESTCHIP@DIP8", 1, 10, 0x1000, flags));
    COperationDlg dialog(wb, notifier, choices, static_cast<OperationCode>(operation), OperationOptions{});
    QCOMPARE(Control<QLabel>(&dialog, COperationDlg::kChipTitleId)->text(), QString("TESTCHIP"));
    QList<int> now_shown, now_ticked, now_disabled;
    // The lists are compared in order, so the rows above must name their boxes in the order used
    // here, code before config.
    for (int id : {COperationDlg::kCodeBoxId, COperationDlg::kDataBoxId, COperationDlg::kExtraBoxId,
                   COperationDlg::kConfigBoxId, COperationDlg::kUserIdBoxId, COperationDlg::kLockBoxId,
                   COperationDlg::kCalibrationBoxId}) {
      auto* box = Control<QCheckBox>(&dialog, id);
      // The dialog is never shown in this test, so isVisible() would be false for every box.
      // isHidden() tells whether the box itself was hidden.
      if (box->isHidden()) continue;
      now_shown << id;
      if (box->isChecked()) now_ticked << id;
      if (!box->isEnabled()) now_disabled << id;
    }
    QCOMPARE(now_shown, shown);
    QCOMPARE(now_ticked, ticked);
    QCOMPARE(now_disabled, disabled);
  }

  void SpaceWithOkDisabledAndEscapeDoNothing() {
    Bench b(ChipNamed("AT24C02"));
    auto read = b.Dialog(OperationCode::kRead);
    QVERIFY(!(read->windowFlags() & Qt::WindowCloseButtonHint));
    // Creating the bench and the dialog may already have sent something, so the test compares with
    // this count instead of with zero.
    const int sent = b.tracer->writes;
    auto* ok = Control<QPushButton>(read.get(), COperationDlg::kOkId);
    ok->setEnabled(false);
    QTest::keyClick(read.get(), Qt::Key_Space);
    QTest::keyClick(read.get(), Qt::Key_Return);
    // Gives a run that was started by mistake time to send something before the count is checked.
    QTest::qWait(50);
    QCOMPARE(int(b.tracer->writes), sent);
    QVERIFY(!read->Running());
    ok->setEnabled(true);
    QTest::keyClick(read.get(), Qt::Key_Escape);
    // Closing from code is another way out besides Escape; the dialog has to stay open after both.
    read->close();
    QVERIFY(read->isVisible());
    // With OK enabled, Space does start the operation.
    QSignalSpy finished(read.get(), &COperationDlg::OperationFinished);
    // Shows that the keys do reach the dialog, so the silence above came from the disabled OK
    // button.
    QTest::keyClick(read.get(), Qt::Key_Space);
    QVERIFY(finished.wait(20000));
    QVERIFY(int(b.tracer->writes) > sent);
    QVERIFY(read->isVisible());
  }

  void SpaceStartsEvenAfterABoxWasClicked() {
    // Ticking an area with the mouse must not take the keys away: Space
    // then starts the run instead of toggling the box again.
    Bench b(ChipNamed("AT24C02"));
    auto read = b.Dialog(OperationCode::kRead);
    // Without an active window QApplication::focusWidget() is null, and the key press below would
    // miss the widget that really holds the focus.
    QApplication::setActiveWindow(read.get());
    QVERIFY(QTest::qWaitForWindowActive(read.get()));
    auto* code = Control<QCheckBox>(read.get(), COperationDlg::kCodeBoxId);
    // Aims at the tick mark near the left edge, because the middle of a wide check box can lie
    // outside the part that reacts to the mouse.
    QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(8, code->height() / 2));
    QVERIFY(!code->isChecked());
    QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(8, code->height() / 2));
    QVERIFY(code->isChecked());
    QSignalSpy finished(read.get(), &COperationDlg::OperationFinished);
    // Sent to the focused widget, as a real keyboard would do. Sent to the dialog directly, the
    // key would bypass a check box that had kept the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : read.get(), Qt::Key_Space);
    // Had the box taken the Space, it would now be unticked.
    QVERIFY(code->isChecked());
    QVERIFY(finished.wait(20000));
  }

  void DanvikRefusesIcspWithoutSendingAnything() {
    emu::EmulatedIdentity danvik;
    danvik.model = kModelDanvik;
    Bench b(ChipNamed("AT24C02"), danvik);
    // Set before the dialog is made, as the checks that follow look at the dialog just after it
    // was built.
    b.wb.InterfaceByte = 0x81;
    auto program = b.Dialog(OperationCode::kProgram);
    auto* vcc = Control<QCheckBox>(program.get(), COperationDlg::kIcspVccId);
    // The supply box is shown ticked but locked, so the user can see the setting and not change
    // it.
    QVERIFY(!vcc->isHidden() && !vcc->isEnabled() && vcc->isChecked());
    QCOMPARE(vcc->text(), QString("Supply Vcc Power (MAX 120mA)"));
    QVERIFY(Control(program.get(), COperationDlg::kZifGroupId)->isHidden());
    // With the ZIF group hidden the dialog is 130 narrower: 430 instead of 560.
    QCOMPARE(program->width(), 560 - 130);
    const int sent = b.tracer->writes;
    const int beeps = b.notifier.beeps;
    // The refusal is reported as a stopped run, with one beep and the failure colours, while the
    // write count stays where it was.
    QVERIFY(RunOk(*program));
    QCOMPARE(StatusText(*program), QString("ICSP  Programming is limited!"));
    QCOMPARE(StatusLineColours(*program), Colours(StatusTone::kFailure));
    QCOMPARE(int(b.tracer->writes), sent);
    QCOMPARE(b.notifier.beeps, beeps + 1);
  }

  void OpenerPassesTheViewsOptionsAndRemembersProgramAreas() {
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    test::FakeCatalogue catalogue;
    // The chip has both a data and a configuration area, so the Program dialog offers both boxes
    // and one can change while the other stays.
    SelectedChip with_data = test::MakeChip("EE-WITH-DATA", 2, 10, 0x800, chip_flags::kConfigArea);
    with_data.data_size = 0x100;
    const ChipLocation at = catalogue.Add("MAKER", with_data);
    CTavoloView view(wb, &catalogue, notifier, dir.path().toStdString());
    wb.settings.selected_mfc = at.mfc;
    wb.settings.selected_chip = at.chip;
    // Takes the chip chosen in the settings into the workbench; setting the two indexes alone does
    // not select it.
    view.ApplyChipChange(false);
    Control<QCheckBox>(&view, view_ids::kVerify)->setChecked(false);  // verify after programming

    COperationOpener opener(wb, notifier, &view);
    std::optional<OperationRequest> seen;
    int clicks = 0;
    // The runner stands in for the user. It notes the request before it clicks, so `seen` holds
    // what the dialog opened with and a click shows only in the next dialog. The counter drops on
    // each call: set to 1, it clicks in the next dialog and in none after that until it is set
    // again.
    opener.SetRunner([&](COperationDlg& dialog) {
      seen = dialog.Request();
      if (clicks-- > 0) Control<QCheckBox>(&dialog, COperationDlg::kDataBoxId)->click();
    });
    opener.Open(OperationCode::kProgram, 0x10, 0x7F);
    QVERIFY(seen && seen->code == OperationCode::kProgram);
    QCOMPARE(seen->options.range_start, 0x10u);
    QCOMPARE(seen->options.range_end, 0x7Fu);
    QVERIFY(!seen->options.verify_after);
    QVERIFY(seen->areas.data && seen->areas.config);

    // A click on a Program box is remembered for the next Program dialog ...
    clicks = 1;
    // Two dialogs are needed: the first opens with data ticked and has it clicked off, the second
    // overwrites `seen` with the remembered choice.
    opener.Open(OperationCode::kProgram, 0, 0x7FF);
    opener.Open(OperationCode::kProgram, 0, 0x7FF);
    QVERIFY(!seen->areas.data && seen->areas.config);
    // ... but not by the other operations, and a new chip resets it.
    opener.Open(OperationCode::kRead, 0, 0);
    QVERIFY(seen->areas.data);
    // A different code size under the same maker makes a second catalogue entry, so only the chip
    // index has to change below.
    with_data.code_size = 0x1000;
    const ChipLocation other = catalogue.Add("MAKER", with_data);
    wb.settings.selected_chip = other.chip;
    view.ApplyChipChange(false);
    opener.Open(OperationCode::kProgram, 0, 0xFFF);
    QVERIFY(seen->areas.data);
  }

  void ReadInAProtectedProjectSaysWhy() {
    // Reading would overwrite the project's buffers: the view refuses it
    // with the protection message rather than silently; Verify still opens.
    QTemporaryDir dir;
    Bench b(ChipNamed("AT24C02"));
    test::FakeCatalogue catalogue;
    // The catalogue gets the very chip the bench has in its socket, so selecting it through the
    // view keeps workbench and emulator in agreement.
    const ChipLocation at = catalogue.Add("ATMEL", b.wb.chip);
    CTavoloView view(b.wb, &catalogue, b.notifier, dir.path().toStdString());
    b.wb.settings.selected_mfc = at.mfc;
    b.wb.settings.selected_chip = at.chip;
    view.ApplyChipChange(false);
    b.wb.ProjectOpen = b.wb.ProjectProtected = true;
    // No opener is connected here, so a request is only counted and no dialog appears.
    QSignalSpy requested(&view, &CTavoloView::OperationRequested);
    const std::size_t messages = b.notifier.messages.size();
    view.OnCommand(cmd::kRead);
    QCOMPARE(requested.count(), 0);
    QCOMPARE(b.notifier.messages.size(), messages + 1);
    QCOMPARE(b.notifier.messages.back(), std::string("The project is protected, this Operation is disable!"));
    view.OnCommand(cmd::kVerify);
    // Verify getting through shows that the view still handles commands and that only Read was
    // held back.
    QCOMPARE(requested.count(), 1);
  }

  void ReadThroughTheViewRefreshesItsList() {
    // The view's own path: its Read command opens the dialog through the
    // opener, and the end of the run refreshes the list and the checksum;
    // a Program of what was read then starts without a checksum complaint.
    QTemporaryDir dir;
    Bench b(ChipNamed("AT24C02"));
    std::mt19937 rng(3);
    // Only the chip is filled and the buffer is not, so equal contents afterwards must come from
    // the read.
    for (auto& byte : b.ChipCode()) byte = static_cast<std::uint8_t>(rng());
    test::FakeCatalogue catalogue;
    const ChipLocation at = catalogue.Add("ATMEL", b.wb.chip);
    CTavoloView view(b.wb, &catalogue, b.notifier, dir.path().toStdString());
    b.wb.settings.selected_mfc = at.mfc;
    b.wb.settings.selected_chip = at.chip;
    view.ApplyChipChange(false);
    auto* checksum = Control<QLabel>(&view, view_ids::kChecksumText);
    // Kept to prove that the label changed; matching the computed sum alone would not show a
    // refresh.
    const QString blank_sum = checksum->text();

    COperationOpener opener(b.wb, b.notifier, &view);
    // View and opener live in the same thread, so the slot runs directly and OnCommand returns
    // only after the runner has finished.
    connect(&view, &CTavoloView::OperationRequested, &opener, &COperationOpener::Open);
    // Starts as true so that the check after the Read also fails when no dialog was opened.
    bool stopped = true;
    opener.SetRunner([&](COperationDlg& dialog) {
      dialog.show();
      stopped = RunOk(dialog);
      // Lets the requests that may follow the end of a run be delivered while the dialog still
      // exists; the refresh checked below depends on them.
      QCoreApplication::processEvents();
    });
    view.OnCommand(cmd::kRead);
    QVERIFY(!stopped);
    QCOMPARE(b.CodeCopy(), std::vector<std::uint8_t>(b.ChipCode().begin(), b.ChipCode().begin() + 0x100));
    QCOMPARE(checksum->text(),
             QString::fromStdString(ChecksumText(ComputeBufferSum(b.wb.buffers, b.wb.chip))));
    QVERIFY(checksum->text() != blank_sum);
    // Column 0 holds the address, so row 0, column 1 is the byte at address 0.
    QCOMPARE(view.BufferList()->CellText(0, 1), QString::asprintf("%.2X", b.Code()[0]));
    // The stored sum followed the read, so programming the data read back is not refused.
    const std::size_t messages = b.notifier.messages.size();
    // Takes the same path and the same runner as the Read, now writing the bytes just read back to
    // the chip.
    view.OnCommand(cmd::kProgram);
    QVERIFY(!stopped);
    QCOMPARE(b.notifier.messages.size(), messages);
  }
};

QTEST_MAIN(OperationDlgTest)
#include "operation_dlg_test.moc"
