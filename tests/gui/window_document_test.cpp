// The main window as a desktop user meets it: the standard keys work from
// the window wherever the focus is; undo and redo cover typing, paste and
// fill with the checksum and the change marks right after each, and the
// configuration form's edits; unsaved edits are asked about before closing,
// clearing, a chip change, a load, a read, a drop, opening or closing a
// project, and Cancel keeps them; the title names the file and marks unsaved edits; a
// dropped file is loaded and kept in the recent files; a copy carries plain hexadecimal text; the grid's
// Page, Home and End keys; message boxes with their severity's icon.
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "catalogue_chip.h"
#include "core/buffers/cell_edit.h"
#include "core/shell/command_ids.h"
#include "fake_catalogue.h"
#include "gui/buffers/hex_cell_edit.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/config/config_editor.h"
#include "gui/editing/buffer_edit_commands.h"
#include "gui/files/file_commands.h"
#include "gui/files/load_options_dlg.h"
#include "gui/operations/operation_dlg.h"
#include "gui/operations/operation_opener.h"
#include "gui/projects/project_commands.h"
#include "gui/shell/controls.h"
#include "gui/shell/document_guard.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/message_box_notifier.h"
#include "gui/shell/recent_files.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;
using Answer = CDocumentGuard::Answer;

namespace {

struct Bench {
  QTemporaryDir dir;
  Workbench workbench;
  RecordingNotifier notifier;
  test::FakeCatalogue catalogue;
  std::unique_ptr<CMainFrame> frame;
  QList<FileDialogRequest> file_requests;
  QList<FileDialogChoice> file_answers;
  int load_dialogs = 0;
  QList<int> operations;
  QList<Answer> answers;  // to the unsaved-edits question, in order
  int questions = 0;
  int project_dialogs = 0;
  ChipLocation atmega8;

  Bench() {
    catalogue.Add("ATMEL", test::MakeChip("AT28C256", 1, 3, 0x8000));
    catalogue.Add("ATMEL", test::MakeChip("AT28C64", 1, 3, 0x2000));
    atmega8 = catalogue.Add("ATMEL", test::ChipNamed("ATMEGA8"));
    frame = std::make_unique<CMainFrame>(workbench, &catalogue, notifier, dir.path().toStdString());
    View()->InitialUpdate();
    Files()->SetPathAsker([this](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
      file_requests << request;
      if (file_answers.isEmpty()) return std::nullopt;
      return file_answers.takeFirst();
    });
    Files()->SetLoadOptionsRunner([this](CLoadOptionsDlg& dialog) {
      ++load_dialogs;
      dialog.show();
      test::Control<QPushButton>(&dialog, CLoadOptionsDlg::kOkId)->click();
    });
    View()->findChild<COperationOpener*>()->SetRunner(
        [this](COperationDlg& d) { operations << static_cast<int>(d.Code()); });
    View()->ProjectCommands()->SetPathAsker(
        [this](const FileDialogRequest&) -> std::optional<FileDialogChoice> {
          ++project_dialogs;
          if (file_answers.isEmpty()) return std::nullopt;
          return file_answers.takeFirst();
        });
    View()->Document()->SetAsker([this](const QString&) {
      ++questions;
      return answers.isEmpty() ? Answer::kCancel : answers.takeFirst();
    });
    frame->show();
    frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
  }
  CTavoloView* View() const { return frame->View(); }
  CFileCommands* Files() const { return View()->FileCommands(); }
  CHexListCtrl* List() const { return View()->BufferList(); }
  std::uint8_t* Code() { return workbench.buffers.CodeBuffer.data(); }
  QString FilePath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  void WriteFile(const char* name, const QByteArray& bytes) const {
    QFile file(FilePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // Types into the cell at a visible row and column, as a user does.
  void TypeCell(int row, int column, const char* digits) {
    QTest::mouseClick(List(), Qt::LeftButton, {}, List()->CellRect(row, column).center());
    QTest::keyClicks(List()->HexCellEditor(), QString::fromLatin1(digits));
  }
  // Keys sent to the window with the focus away from the grid.
  void WindowKey(QKeySequence keys) {
    QWidget* chip_button = FindControl(View(), view_ids::kChipButton);
    chip_button->setFocus();
    QTest::keySequence(frame.get(), keys);
  }
  bool SumIsRight() const {
    return workbench.buffers.BufferSum == ComputeBufferSum(workbench.buffers, workbench.chip);
  }
};

}  // namespace

class WindowDocumentTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void StandardKeysWorkFromTheWindow() {
    Bench w;
    w.WindowKey(QKeySequence::Open);
    QCOMPARE(w.file_requests.size(), 1);
    QVERIFY(!w.file_requests[0].save);
    w.WindowKey(QKeySequence::Save);
    QCOMPARE(w.file_requests.size(), 2);
    QVERIFY(w.file_requests[1].save);

    const struct {
      QKeySequence keys;
      int operation;
    } operations[] = {{Qt::Key_F5, 1}, {Qt::Key_F7, 2}, {Qt::Key_F9, 3}, {Qt::Key_F6, 4}};
    for (const auto& o : operations) {
      w.WindowKey(o.keys);
      QCOMPARE(w.operations.last(), o.operation);
    }

    // The edit commands' dialogs, each from the window.
    QStringList dialogs;
    w.View()->EditCommands()->SetRunner([&](QDialog& d) {
      dialogs << QString::number(d.property(kControlIdProperty).toInt());
      return int(QDialog::Rejected);
    });
    w.WindowKey(QKeySequence::Find);
    w.WindowKey(QKeySequence(Qt::CTRL | Qt::Key_G));
    w.WindowKey(QKeySequence(Qt::CTRL | Qt::Key_B));
    QCOMPARE(dialogs, QStringList({"161", "162", "163"}));

    // Copy and paste from the window, the focus on the chip button.
    DefineBlock(w.workbench, w.workbench.hex_editor, 0, 3);
    for (int i = 0; i < 4; ++i) w.Code()[i] = static_cast<std::uint8_t>(0xA0 + i);
    ShowBufferSum(w.workbench.buffers, w.workbench.chip);
    w.View()->RefreshBufferView();
    Q_EMIT w.List()->BlockSelectionChanged();
    w.WindowKey(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("A0 A1 A2 A3"));
    w.workbench.hex_editor.CurrentAddress = 0x10;
    w.WindowKey(QKeySequence::Paste);
    QCOMPARE(w.Code()[0x13], std::uint8_t{0xA3});
    QVERIFY(w.SumIsRight());
    // And undo from the window.
    w.WindowKey(QKeySequence::Undo);
    QCOMPARE(w.Code()[0x13], std::uint8_t{0xFF});
    QVERIFY(w.SumIsRight());
    w.WindowKey(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(w.Code()[0x13], std::uint8_t{0xA3});
  }

  void UndoAndRedoEachKindOfEdit() {
    Bench w;
    QLabel* checksum = test::Control<QLabel>(w.View(), view_ids::kChecksumText);
    const QString blank_sum = checksum->text();

    w.TypeCell(0, 1, "12");
    QCOMPARE(w.Code()[0], std::uint8_t{0x12});
    const auto changed_mark = [&w] { return (w.workbench.buffers.CodeMarks.data()[0] & kMarkChanged) != 0; };
    QVERIFY(changed_mark());
    QGuiApplication::clipboard()->setText(QStringLiteral("DE AD BE EF"));
    w.workbench.hex_editor.CurrentAddress = 0x20;
    w.View()->OnCommand(cmd::kPaste);
    QCOMPARE(w.Code()[0x23], std::uint8_t{0xEF});
    FillRequest fill;
    fill.start = 0x7F00;
    fill.end = 0x7FFF;
    fill.value = 0x55;
    QVERIFY(FillBlock(w.workbench, fill, 1).ok);
    w.View()->RefreshBufferView();
    QVERIFY(w.frame->isWindowModified());

    // Each undo restores the bytes, the sum and the shown checksum; the
    // fill's rows are brought into view.
    QVERIFY(w.View()->Undo());
    QCOMPARE(w.Code()[0x7F80], std::uint8_t{0xFF});
    QVERIFY(w.View()->TopRow() <= 0x7F0 && w.View()->TopRow() + CHexListCtrl::kVisibleRows > 0x7F0);
    QVERIFY(w.View()->Undo());
    QCOMPARE(w.Code()[0x23], std::uint8_t{0xFF});
    QCOMPARE(w.View()->TopRow(), 2u);  // the paste's row, scrolled to
    QVERIFY(w.View()->Undo());
    QCOMPARE(w.Code()[0], std::uint8_t{0xFF});
    QVERIFY(!changed_mark());  // the red mark goes with the byte
    QVERIFY(w.SumIsRight());
    QCOMPARE(checksum->text(), blank_sum);
    QVERIFY(!w.frame->isWindowModified());
    QVERIFY(!w.View()->Undo());
    QVERIFY(!w.frame->UndoAction()->isEnabled());

    for (int i = 0; i < 3; ++i) QVERIFY(w.View()->Redo());
    QCOMPARE(w.Code()[0], std::uint8_t{0x12});
    QVERIFY(changed_mark());
    QCOMPARE(w.Code()[0x23], std::uint8_t{0xEF});
    QCOMPARE(w.Code()[0x7F80], std::uint8_t{0x55});
    QVERIFY(w.SumIsRight());
    QVERIFY(checksum->text() != blank_sum);

    // A chip change starts a new history.
    w.answers << Answer::kDiscard;
    w.View()->ChooseRecent(0);
    QVERIFY(!w.View()->Undo());
    QVERIFY(!w.frame->isWindowModified());
  }

  void UnsavedEditsAreAskedAboutOnEveryPath_data() {
    QTest::addColumn<QString>("path");
    for (const char* path : {"close", "clear current", "clear all", "chip change", "open", "read", "drop",
                             "project open", "project close"}) {
      QTest::newRow(path) << QString::fromLatin1(path);
    }
  }
  void UnsavedEditsAreAskedAboutOnEveryPath() {
    QFETCH(QString, path);
    Bench w;
    w.WriteFile("image.bin", QByteArray(16, '\x33'));
    // Selects the second chip once, so the recent list has another entry.
    w.workbench.settings.selected_chip = 1;
    w.View()->ApplyChipChange(true);
    const auto act = [&] {
      if (path == "close") w.frame->close();
      if (path == "clear current") w.View()->OnCommand(cmd::kClearCurrentBuffer);
      if (path == "clear all") w.View()->OnCommand(cmd::kClearAllBuffers);
      if (path == "chip change") w.View()->ChooseRecent(1);
      if (path == "open") {
        w.file_answers << FileDialogChoice{w.FilePath("image.bin"), 1};
        w.View()->OnCommand(cmd::kOpenFile);
      }
      if (path == "read") w.View()->OnCommand(cmd::kRead);
      if (path == "project open") w.View()->OnCommand(cmd::kProjectOpen);
      if (path == "project close") w.View()->OnCommand(cmd::kProjectClose);
      if (path == "drop") {
        QMimeData mime;
        mime.setUrls(QList<QUrl>{QUrl::fromLocalFile(w.FilePath("image.bin"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w.frame.get(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w.frame.get(), &drop);
      }
    };
    const auto happened = [&] {
      if (path == "close") return !w.frame->isVisible();
      if (path == "chip change") return w.workbench.chip.code_size == 0x8000;
      if (path == "read") return !w.operations.isEmpty();
      if (path == "project open") return w.project_dialogs > 0;
      if (path == "open" || path == "drop") return w.load_dialogs > 0;
      return w.Code()[0] == 0xFF;
    };

    // Nothing to lose: no question.
    act();
    if (path == "close") {
      QVERIFY(!w.frame->isVisible());
      w.frame->show();
    }
    QCOMPARE(w.questions, 0);
    if (path == "chip change") {
      w.workbench.settings.selected_chip = 1;
      w.View()->ApplyChipChange(true);
    }
    w.operations.clear();
    w.load_dialogs = 0;
    w.project_dialogs = 0;

    w.TypeCell(0, 1, "5A");
    QVERIFY(w.frame->isWindowModified());
    // Cancel keeps the edit and does nothing.
    w.answers << Answer::kCancel;
    act();
    QCOMPARE(w.questions, 1);
    QVERIFY(!happened());
    QCOMPARE(w.Code()[0], std::uint8_t{0x5A});
    // Save writes the buffers and goes on.
    w.answers << Answer::kSave;
    w.file_answers.prepend(FileDialogChoice{w.FilePath("saved"), 1});
    act();
    QCOMPARE(w.questions, 2);
    QVERIFY(happened());
    QFile saved(w.FilePath("saved.bin"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.read(1), QByteArray("\x5A"));
    QVERIFY(!w.frame->isWindowModified() || path == "close");
  }

  // A project file that fails to open has replaced nothing the user can undo
  // into: after the question, the history starts again.
  void FailedProjectOpenStartsANewHistory() {
    Bench w;
    w.WriteFile("broken.mpj", QByteArray(64, '\x00'));
    w.TypeCell(0, 1, "5A");
    w.answers << Answer::kDiscard;
    w.file_answers << FileDialogChoice{w.FilePath("broken.mpj"), 0};
    w.View()->OnCommand(cmd::kProjectOpen);
    QCOMPARE(w.questions, 1);
    QCOMPARE(w.project_dialogs, 1);
    QVERIFY(!w.notifier.messages.empty());
    QVERIFY(!w.View()->Undo());
    QVERIFY(!w.frame->isWindowModified());
  }

  // The configuration form's edits are steps of the same history: undo and
  // redo bring back the bits, the form's boxes and the summary, the sum stays.
  void ConfigurationEditsUndoAndRedo() {
    Bench w;
    if (test::ChipNamed("ATMEGA8").Name().empty()) QSKIP("the built catalogue is missing");
    w.workbench.settings.selected_mfc = w.atmega8.mfc;
    w.workbench.settings.selected_chip = w.atmega8.chip;
    w.View()->ApplyChipChange(true);
    test::Control<QAbstractButton>(w.View(), view_ids::kConfigRadio)->click();
    QCheckBox* box = nullptr;
    auto* form = w.View()->findChild<CConfigEditor*>();
    QVERIFY(form != nullptr);
    for (QCheckBox* candidate : form->findChildren<QCheckBox*>()) {
      if (candidate->isVisible() && candidate->isEnabled()) {
        box = candidate;
        break;
      }
    }
    QVERIFY(box != nullptr);
    const ConfigBlock before = w.workbench.config_block;
    const std::uint32_t sum = w.workbench.buffers.BufferSum;
    const bool ticked = box->isChecked();
    box->click();
    QCoreApplication::processEvents();
    QVERIFY(w.workbench.config_block.bytes != before.bytes);
    const ConfigBlock after = w.workbench.config_block;
    QVERIFY(w.frame->isWindowModified());
    QVERIFY(w.frame->UndoAction()->isEnabled());

    w.frame->UndoAction()->trigger();
    QCOMPARE(w.workbench.config_block.bytes, before.bytes);
    QCOMPARE(box->isChecked(), ticked);
    QVERIFY(!w.frame->isWindowModified());
    w.frame->RedoAction()->trigger();
    QCOMPARE(w.workbench.config_block.bytes, after.bytes);
    QCOMPARE(box->isChecked(), !ticked);
    QCOMPARE(w.workbench.buffers.BufferSum, sum);
  }

  void DiscardGoesOnAndCancelledSaveStops() {
    Bench w;
    w.TypeCell(0, 1, "5A");
    // A save whose file dialog is cancelled keeps the edits.
    w.answers << Answer::kSave;
    w.View()->OnCommand(cmd::kClearAllBuffers);
    QCOMPARE(w.Code()[0], std::uint8_t{0x5A});
    w.answers << Answer::kDiscard;
    w.View()->OnCommand(cmd::kClearAllBuffers);
    QCOMPARE(w.Code()[0], std::uint8_t{0xFF});
    QVERIFY(!w.frame->isWindowModified());
  }

  void TitleNamesTheFileAndTheProposedSaveName() {
    Bench w;
    QCOMPARE(w.frame->windowTitle(), QString("Brenvo v6.00[*]"));
    w.WriteFile("firmware.bin", QByteArray(4, '\x11'));
    QMimeData mime;
    mime.setUrls(QList<QUrl>{QUrl::fromLocalFile(w.FilePath("firmware.bin"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(w.frame.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(w.frame.get(), &drop);
    QCOMPARE(w.load_dialogs, 1);
    QCOMPARE(w.Code()[3], std::uint8_t{0x11});
    QCOMPARE(w.frame->windowTitle(), QString("firmware.bin[*] - Brenvo v6.00"));
    QVERIFY(!w.frame->isWindowModified());
    w.TypeCell(0, 1, "22");
    QVERIFY(w.frame->isWindowModified());
    w.View()->OnCommand(cmd::kSaveFile);
    QCOMPARE(w.file_requests.last().proposed, w.FilePath("firmware.bin"));

    // The file is in the recent list, kept for the next start, and choosing
    // it there loads it again.
    QCOMPARE(w.frame->RecentFiles()->Files(), QStringList{w.FilePath("firmware.bin")});
    {
      Workbench other;
      CMainFrame again(other, &w.catalogue, w.notifier, w.dir.path().toStdString());
      QCOMPARE(again.RecentFiles()->Files(), QStringList{w.FilePath("firmware.bin")});
    }
    w.answers << Answer::kDiscard;
    Q_EMIT w.frame->RecentFiles()->Chosen(w.FilePath("firmware.bin"));
    QCOMPARE(w.load_dialogs, 2);
    QCOMPARE(w.Code()[0], std::uint8_t{0x11});
    // Two files or something that is not a file are not taken.
    QMimeData two;
    two.setUrls(QList<QUrl>{QUrl::fromLocalFile(w.FilePath("a")), QUrl::fromLocalFile(w.FilePath("b"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, {});
    refused.setAccepted(false);
    QApplication::sendEvent(w.frame.get(), &refused);
    QVERIFY(!refused.isAccepted());
  }

  // Message boxes show the icon their text calls for.
  void MessageBoxesCarryTheirSeverity() {
    const std::pair<const char*, QMessageBox::Icon> cases[] = {
        {"Config file error!", QMessageBox::Critical},
        {"Verify failed at 0x0010", QMessageBox::Critical},
        {"\xe6\x96\x87\xe4\xbb\xb6\xe9\x94\x99\xe8\xaf\xaf", QMessageBox::Critical},  // 文件错误
        {"Out of Address of the device!", QMessageBox::Warning},
        {"File has been saved to:/tmp/a.bin", QMessageBox::Information},
    };
    for (const auto& [text, icon] : cases) QCOMPARE(MessageIcon(QString::fromUtf8(text)), icon);
  }

  void GridPageHomeAndEndKeys() {
    Bench w;  // 0x8000 bytes: 0x800 rows
    w.TypeCell(2, 3, "");
    const struct {
      QKeySequence keys;
      std::uint32_t address;
    } steps[] = {
        {Qt::Key_PageDown, 0x122},  {Qt::Key_PageDown, 0x222},
        {Qt::Key_PageUp, 0x122},    {Qt::Key_End, 0x12F},
        {Qt::Key_Home, 0x120},      {QKeySequence(Qt::CTRL | Qt::Key_End), 0x7FFF},
        {Qt::Key_PageDown, 0x7FFF}, {QKeySequence(Qt::CTRL | Qt::Key_Home), 0x0},
        {Qt::Key_PageUp, 0x0},
    };
    for (const auto& s : steps) {
      QTest::keySequence(QApplication::focusWidget(), s.keys);
      QCOMPARE(w.workbench.hex_editor.CurrentAddress, s.address);
      QVERIFY(w.List()->HexCellEditor()->isVisible());
      const std::uint32_t row = s.address / 16;
      QVERIFY(row >= w.View()->TopRow() && row < w.View()->TopRow() + CHexListCtrl::kVisibleRows);
    }
    // Typing lands where the keys went.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_End));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A7"));
    QCOMPARE(w.Code()[0x7FFF], std::uint8_t{0xA7});
    QVERIFY(w.SumIsRight());
  }
};

QTEST_MAIN(WindowDocumentTest)
#include "window_document_test.moc"
