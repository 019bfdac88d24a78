// The open and save commands of the main view: the load-options dialog's
// layout and radio rules, its range refusal and Cancel, a HEX file opened
// through it and then programmed, read back and verified on an emulated
// programmer, the save's extension rules, titles and remembered filters,
// the JEDEC path of programmable logic and the protected-project refusal.
#include "gui/files/file_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <random>

#include "catalogue_chip.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/config_kinds.h"
#include "core/config/voltage_options.h"
#include "core/link/identity.h"
#include "core/shell/chip_selection.h"
#include "core/shell/command_ids.h"
#include "emulated_workbench.h"
#include "fake_catalogue.h"
#include "gui/buffers/hex_list_ctrl.h"
#include "gui/files/load_options_dlg.h"
#include "gui/operations/operation_dlg.h"
#include "gui/operations/operation_opener.h"
#include "gui/shell/controls.h"
#include "gui/shell/tavolo_view.h"
#include "gui/shell/view_ids.h"

using namespace brenvo;
using namespace brenvo::gui;
using brenvo::test::ChipNamed;
using brenvo::test::Control;

namespace {

using D = CLoadOptionsDlg;

void Click(const QWidget* root, int id) {
  QWidget* widget = Control(root, id);
  QVERIFY2(widget != nullptr, qPrintable(QString("no control %1").arg(id)));
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
}

template <class... Args>
QByteArray Latin(const char* format, Args... args) {
  return QString::asprintf(format, args...).toLatin1();
}

// An Intel HEX image of `data` from address 0, written here rather than by
// the application's own writer, in 16-byte records with lower-case digits.
QByteArray HexImage(std::span<const std::uint8_t> data) {
  QByteArray text;
  for (std::size_t at = 0; at < data.size(); at += 16) {
    const std::size_t count = std::min<std::size_t>(16, data.size() - at);
    unsigned sum = static_cast<unsigned>(count + (at >> 8) + (at & 0xFF));
    QByteArray line = Latin(":%02x%04x00", unsigned(count), unsigned(at));
    for (std::size_t i = 0; i < count; ++i) {
      line += Latin("%02x", data[at + i]);
      sum += data[at + i];
    }
    text += line + Latin("%02x\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  }
  return text + ":00000001FF\r\n";
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return path;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The visible target radios from top to bottom.
QList<int> VisibleRegions(const CLoadOptionsDlg& dialog) {
  QList<QRadioButton*> shown;
  for (int id : {D::kCodeId, D::kDataId, D::kConfigId, D::kExtraId, D::kAllMemoryId}) {
    auto* radio = Control<QRadioButton>(&dialog, id);
    if (!radio->isHidden()) shown << radio;
  }
  std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
  QList<int> ids;
  for (auto* radio : shown) ids << ControlId(radio);
  return ids;
}

// A main view over `wb` with `chip` selected, its file dialogs answered by
// the test: every request is kept and the next answer given.
struct ViewBench {
  explicit ViewBench(Workbench& workbench, RecordingNotifier& notes, const SelectedChip& chip)
      : wb(workbench), notifier(notes) {
    view = std::make_unique<CTavoloView>(wb, &catalogue, notifier, dir.path().toStdString());
    Select(chip);
    files()->SetPathAsker([this](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
      requests << request;
      if (answers.isEmpty()) return std::nullopt;
      return answers.takeFirst();
    });
    files()->SetLoadOptionsRunner([this](CLoadOptionsDlg& dialog) {
      ++load_dialogs;
      dialog.show();
      if (drive_load_options) drive_load_options(dialog);
    });
  }
  void Select(const SelectedChip& chip) { test::SelectInView(*view, wb, catalogue, chip); }
  CFileCommands* files() const { return view->FileCommands(); }
  QString ChecksumShown() const { return Control<QLabel>(view.get(), view_ids::kChecksumText)->text(); }

  Workbench& wb;
  RecordingNotifier& notifier;
  QTemporaryDir dir;
  test::FakeCatalogue catalogue;
  std::unique_ptr<CTavoloView> view;
  QList<FileDialogRequest> requests;
  QList<FileDialogChoice> answers;
  int load_dialogs = 0;
  std::function<void(CLoadOptionsDlg&)> drive_load_options;
};

// A ViewBench whose slot 1 is an in-process emulated programmer holding `chip`.
struct EmulatedViewBench : test::EmulatedWorkbench {
  explicit EmulatedViewBench(const SelectedChip& chip) : EmulatedWorkbench(chip), bench(wb, notifier, chip) {}
  ViewBench bench;
};

// Clicks OK and waits for the run to end; true when it stopped.
bool RunOk(COperationDlg& dialog) {
  QSignalSpy finished(&dialog, &COperationDlg::OperationFinished);
  Control<QPushButton>(&dialog, COperationDlg::kOkId)->click();
  if (!finished.wait(20000)) return true;
  return finished.first().first().toBool();
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void HexFileOnAPicChoosesAllMemory() {
    // A HEX path on a config_kind 130 chip: INTEL HEX, "All  Memory", both
    // address edits and the load mode disabled; the radios stand in one column.
    Workbench wb;
    RecordingNotifier notifier;
    const SelectedChip pic = ChipNamed("PIC18F2420");
    QCOMPARE(pic.config_kind, config_kind::kPic18);
    SelectChip(wb, pic);
    CLoadOptionsDlg dialog(wb, notifier, "/work/firmware.HEX");
    QCOMPARE(dialog.windowTitle(), QString("File load Options"));
    QVERIFY(Control<QRadioButton>(&dialog, D::kIntelHexId)->isChecked());
    auto* all = Control<QRadioButton>(&dialog, D::kAllMemoryId);
    QVERIFY(all->isChecked() && all->isEnabled());
    QCOMPARE(all->text(), QString("All  Memory"));
    for (int id : {D::kFileStartId, D::kBufferStartId}) {
      auto* edit = Control<QLineEdit>(&dialog, id);
      QVERIFY(!edit->isEnabled());
      QCOMPARE(edit->text(), QString("00000"));
      QCOMPARE(edit->maxLength(), 8);
    }
    auto* mode = Control<QComboBox>(&dialog, D::kLoadModeId);
    QVERIFY(!mode->isEnabled());
    QCOMPARE(mode->count(), 9);
    QCOMPARE(mode->currentText(), QString("Normal"));
    QCOMPARE(mode->itemText(1), QString("Load a low  byte of a WORD(2 bytes)"));
    auto* clear = Control<QComboBox>(&dialog, D::kClearModeId);
    QCOMPARE(clear->currentText(), QString("Clear buffer with default"));
    QCOMPARE(clear->itemText(3), QString("Clear buffer with 0xFF"));
    QCOMPARE(VisibleRegions(dialog), (QList<int>{D::kAllMemoryId, D::kCodeId, D::kDataId, D::kConfigId}));
    QCOMPARE(dialog.Request().target, int(kTargetAll));
    dialog.show();
    dialog.grab().save(QStringLiteral(BRENVO_ARTEFACT_DIR "/load_options_dialog.png"));  // for review

    // A binary file on the same chip: BINARY, the active area, "All  Memory" offered but disabled.
    wb.buffers.ActiveArea = kAreaData;
    CLoadOptionsDlg binary(wb, notifier, "/work/eeprom.bin");
    QVERIFY(Control<QRadioButton>(&binary, D::kBinaryId)->isChecked());
    QVERIFY(!Control(&binary, D::kAllMemoryId)->isEnabled());
    QVERIFY(Control<QRadioButton>(&binary, D::kDataId)->isChecked());
    QVERIFY(Control(&binary, D::kLoadModeId)->isEnabled());
    QVERIFY(Control(&binary, D::kBufferStartId)->isEnabled());

    wb.LanguageFlag = kLanguageChinese;
    CLoadOptionsDlg chinese(wb, notifier, "/work/eeprom.bin");
    QCOMPARE(chinese.windowTitle(), QString::fromUtf8("文件载入选项"));
    QCOMPARE(Control<QComboBox>(&chinese, D::kClearModeId)->currentText(),
             QString::fromUtf8("用默认值清除缓冲区"));
  }

  void HiddenRegionsTakeNoPlace_data() {
    QTest::addColumn<quint8>("protocol");
    QTest::addColumn<quint8>("config_kind");
    QTest::addColumn<quint32>("data_size");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QString>("extra_caption");
    QTest::newRow("code only") << quint8(10) << quint8(0) << 0u << 0u << QList<int>{D::kCodeId} << "User.Row";
    QTest::newRow("data needs a protocol")
        << quint8(0) << quint8(0) << 0x100u << 0u << QList<int>{D::kCodeId} << "User.Row";
    QTest::newRow("encryption table right under code")
        << quint8(1) << quint8(0) << 0u << chip_flags::kExtraArea << QList<int>{D::kCodeId, D::kExtraId}
        << "Encry.TB";
    QTest::newRow("every ordinary area")
        << quint8(10) << quint8(0x80) << 0x100u << chip_flags::kExtraArea
        << QList<int>{D::kCodeId, D::kDataId, D::kConfigId, D::kExtraId} << "User.Row";
  }
  void HiddenRegionsTakeNoPlace() {
    // Radios a chip does not have are hidden and the next one moves up.
    QFETCH(quint8, protocol);
    QFETCH(quint8, config_kind);
    QFETCH(quint32, data_size);
    QFETCH(quint32, flags);
    QFETCH(QList<int>, shown);
    QFETCH(QString, extra_caption);
    Workbench wb;
    RecordingNotifier notifier;
    SelectedChip chip = test::MakeChip("PLAIN", 1, protocol, 0x1000, flags);
    chip.config_kind = config_kind;
    chip.data_size = data_size;
    SelectChip(wb, chip);
    CLoadOptionsDlg dialog(wb, notifier, "/work/image.bin");
    QCOMPARE(VisibleRegions(dialog), shown);
    const int top = Control(&dialog, shown.first())->y();
    for (int i = 0; i < shown.size(); ++i) {
      QCOMPARE(Control(&dialog, shown[i])->y(), top + i * D::kRegionRadioPitch);
    }
    QCOMPARE(Control<QRadioButton>(&dialog, D::kExtraId)->text(), extra_caption);
    QVERIFY(Control<QRadioButton>(&dialog, D::kCodeId)->isChecked());
  }

  void RadiosSwitchBetweenBinaryAndHex() {
    // Clicked with the mouse: HEX offers "All  Memory" and takes the load
    // mode back to "Normal"; "All  Memory" disables and resets the
    // addresses; BINARY withdraws it and falls back to the code area.
    Workbench wb;
    RecordingNotifier notifier;
    SelectChip(wb, ChipNamed("PIC18F2420"));
    CLoadOptionsDlg dialog(wb, notifier, "/work/image.bin");
    dialog.show();
    auto* mode = Control<QComboBox>(&dialog, D::kLoadModeId);
    auto* all = Control<QRadioButton>(&dialog, D::kAllMemoryId);
    auto* file_start = Control<QLineEdit>(&dialog, D::kFileStartId);
    auto* buffer_start = Control<QLineEdit>(&dialog, D::kBufferStartId);
    mode->setCurrentIndex(3);
    file_start->setText("1F");

    Click(&dialog, D::kIntelHexId);
    QVERIFY(all->isEnabled());
    QVERIFY(!mode->isEnabled());
    QCOMPARE(mode->currentIndex(), 0);
    QVERIFY(file_start->isEnabled());
    QCOMPARE(file_start->text(), QString("1F"));

    Click(&dialog, D::kAllMemoryId);
    QVERIFY(all->isChecked());
    QVERIFY(!file_start->isEnabled() && !buffer_start->isEnabled());
    QCOMPARE(file_start->text(), QString("00000"));

    Click(&dialog, D::kBinaryId);
    QVERIFY(!all->isEnabled());
    QVERIFY(Control<QRadioButton>(&dialog, D::kCodeId)->isChecked());
    QVERIFY(mode->isEnabled() && file_start->isEnabled() && buffer_start->isEnabled());
    QCOMPARE(dialog.Request().target, int(kTargetCode));
    QCOMPARE(dialog.Request().format, int(kFormatBinary));
  }

  void StartBeyondTheAreaKeepsTheDialogOpen() {
    // Typed keys and Enter: a start address at the area's size is refused
    // with the dialog still open and nothing changed; a corrected one loads.
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    SelectChip(wb, ChipNamed("AT24C02"));
    QCOMPARE(wb.chip.code_size, 0x100u);
    QByteArray bytes;
    for (int i = 0; i < 32; ++i) bytes += char(0x40 + i);
    const QString path = WriteFile(dir, "image.bin", bytes);
    CLoadOptionsDlg dialog(wb, notifier, path.toStdString());
    QSignalSpy refresh(&dialog, &CLoadOptionsDlg::RefreshBufferViewRequested);
    dialog.show();
    auto* buffer_start = Control<QLineEdit>(&dialog, D::kBufferStartId);
    buffer_start->clear();
    QTest::keyClicks(buffer_start, "100");
    QTest::keyClick(buffer_start, Qt::Key_Return);
    QCOMPARE(notifier.messages, std::vector<std::string>{"Start address out of memory size!"});
    QVERIFY(dialog.isVisible());
    QCOMPARE(refresh.count(), 0);
    QCOMPARE(int(dialog.Result()->status), int(LoadStatus::kStartOutOfSize));
    QVERIFY(std::all_of(wb.buffers.CodeBuffer.data(), wb.buffers.CodeBuffer.data() + 0x100,
                        [](std::uint8_t b) { return b == 0xFF; }));

    for (int i = 0; i < 3; ++i) QTest::keyClick(buffer_start, Qt::Key_Backspace);
    QTest::keyClicks(buffer_start, "f0");
    QCOMPARE(buffer_start->text(), QString("F0"));
    QTest::keyClick(buffer_start, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(int(dialog.Result()->status), int(LoadStatus::kOk));
    // Only the 16 bytes that fit below the area's end are stored.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(wb.buffers.CodeBuffer.data()) + 0xF0, 16),
             bytes.left(16));
    QCOMPARE(wb.buffers.CodeBuffer.data()[0xEF], std::uint8_t{0xFF});
  }

  void LoadErrorsCloseTheDialogAndKeepWhatWasLoaded() {
    // Unlike the range refusal, an error met while loading is shown and the
    // dialog still closes, with the records before the bad line kept.
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    SelectChip(wb, ChipNamed("AT24C02"));
    const std::uint8_t first[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    QByteArray text = HexImage(first);
    text.insert(text.indexOf(":00000001FF"), ":0100100055AB\r\n");  // checksum off by one
    CLoadOptionsDlg dialog(wb, notifier, WriteFile(dir, "bad.hex", text).toStdString());
    QSignalSpy refresh(&dialog, &CLoadOptionsDlg::RefreshBufferViewRequested);
    dialog.show();
    Click(&dialog, D::kOkId);
    QCOMPARE(notifier.messages, std::vector<std::string>{"File format error!...(10)"});
    QVERIFY(!dialog.isVisible());
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(wb.buffers.CodeBuffer.data()[3], std::uint8_t{0xEF});
    QCOMPARE(wb.buffers.CodeBuffer.data()[0x10], std::uint8_t{0xFF});
  }

  void NoChipSelectedRefusesWithoutABusyBar() {
    // With no chip there is no code area: OK is refused as out of range and
    // the dialog stays open, its progress bar still (an empty range would
    // make it an endless busy indicator).
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    SelectChip(wb, SelectedChip{});
    QCOMPARE(wb.chip.code_size, 0u);
    const std::uint8_t bytes[2] = {1, 2};
    CLoadOptionsDlg dialog(wb, notifier, WriteFile(dir, "image.hex", HexImage(bytes)).toStdString());
    dialog.show();
    Click(&dialog, D::kOkId);
    QCOMPARE(notifier.messages, std::vector<std::string>{"Start address out of memory size!"});
    QVERIFY(dialog.isVisible());
    auto* bar = Control<QProgressBar>(&dialog, D::kProgressId);
    QVERIFY(bar->maximum() > bar->minimum());
  }

  void FileThatCannotBeOpenedLeavesTheBuffers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("directory");
    QTest::newRow("vanished before OK") << "gone.bin" << false;
    QTest::newRow("a folder") << "folder.hex" << true;
  }
  void FileThatCannotBeOpenedLeavesTheBuffers() {
    // The default "Clear buffer with default" must not wipe the user's code
    // when there is nothing to load in its place.
    QFETCH(QString, name);
    QFETCH(bool, directory);
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    SelectChip(wb, ChipNamed("AT24C02"));
    const QString path = dir.filePath(name);
    if (directory) QVERIFY(QDir(dir.path()).mkdir(name));
    for (std::uint32_t i = 0; i < wb.chip.code_size; ++i) wb.buffers.CodeBuffer.data()[i] = std::uint8_t(i);
    ShowBufferSum(wb.buffers, wb.chip);
    const std::uint32_t sum = wb.buffers.BufferSum;
    CLoadOptionsDlg dialog(wb, notifier, path.toStdString());
    QSignalSpy refresh(&dialog, &CLoadOptionsDlg::RefreshBufferViewRequested);
    dialog.show();
    QCOMPARE(Control<QComboBox>(&dialog, D::kClearModeId)->currentIndex(), int(kClearDefault));
    Click(&dialog, D::kOkId);
    // The system's text, then which file and why.
    QCOMPARE(notifier.messages,
             std::vector<std::string>{"File open error! " + path.toStdString() + ": " +
                                      (directory ? "Is a directory" : "No such file or directory")});
    QVERIFY(!dialog.isVisible());
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(wb.buffers.CodeBuffer.data()[0x10], std::uint8_t{0x10});
    QCOMPARE(wb.buffers.CodeBuffer.data()[0xFF], std::uint8_t{0xFF});
    QCOMPARE(wb.buffers.CodeBuffer.data()[0x80], std::uint8_t{0x80});
    QCOMPARE(wb.buffers.BufferSum, sum);
  }

  void CancelLoadsNothingButShowsTheChecksum() {
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    ViewBench bench(wb, notifier, ChipNamed("AT24C02"));
    const QString path = WriteFile(dir, "image.bin", QByteArray(0x100, char(0x11)));
    bench.answers << FileDialogChoice{path, 2};
    bench.drive_load_options = [](CLoadOptionsDlg& dialog) { Click(&dialog, D::kCancelId); };
    wb.buffers.CodeBuffer.data()[5] = 0x00;  // edited without the sum being shown
    QVERIFY(wb.buffers.BufferSum != ComputeBufferSum(wb.buffers, wb.chip));

    bench.view->OnCommand(cmd::kOpenFile);
    QCOMPARE(bench.load_dialogs, 1);
    QCOMPARE(bench.requests.size(), 1);
    QCOMPARE(bench.requests[0].title, QString("Open"));
    QCOMPARE(bench.requests[0].filters,
             QStringList({"All_Files (*.*)", "BIN Files (*.BIN *.bin)", "INTEL_HEX_Files (*.HEX *.hex)"}));
    QCOMPARE(bench.requests[0].filter_index, 1);
    QCOMPARE(wb.buffers.CodeBuffer.data()[0], std::uint8_t{0xFF});
    QCOMPARE(wb.buffers.CodeBuffer.data()[5], std::uint8_t{0x00});
    QCOMPARE(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));
    QCOMPARE(bench.ChecksumShown(),
             QString::fromStdString(FormatBufferSum(ComputeBufferSum(wb.buffers, wb.chip))));
    QVERIFY(notifier.messages.empty());
  }

  void OpenHexThenProgramReadBackAndVerify() {
    // The whole road: a HEX file through the load-options dialog into the
    // buffer list, programmed into the emulated chip, read back into a
    // cleared buffer and verified equal.
    QTemporaryDir dir;
    EmulatedViewBench emulated(ChipNamed("AT24C02"));
    Workbench& wb = emulated.wb;
    RecordingNotifier& notifier = emulated.notifier;
    emu::InProcessEmulator& emulator = emulated.emulator;
    ViewBench& bench = emulated.bench;

    std::vector<std::uint8_t> image(0x100);
    std::mt19937 rng(5);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(rng());
    bench.answers << FileDialogChoice{WriteFile(dir, "image.hex", HexImage(image)), 1};
    int progress_max = -1;
    bench.drive_load_options = [&](CLoadOptionsDlg& dialog) {
      QVERIFY(Control<QRadioButton>(&dialog, D::kIntelHexId)->isChecked());
      QVERIFY(Control<QRadioButton>(&dialog, D::kCodeId)->isChecked());
      Click(&dialog, D::kOkId);
      QVERIFY(!dialog.isVisible());
      progress_max = Control<QProgressBar>(&dialog, D::kProgressId)->maximum();
    };
    bench.view->OnCommand(cmd::kOpenFile);
    QCOMPARE(progress_max, 0x100);
    QVERIFY(notifier.messages.empty());
    auto code = [&] {
      return std::vector<std::uint8_t>(wb.buffers.CodeBuffer.data(), wb.buffers.CodeBuffer.data() + 0x100);
    };
    QCOMPARE(code(), image);
    QCOMPARE(bench.view->BufferList()->CellText(0, 1), QString::asprintf("%.2X", image[0]));
    QCOMPARE(bench.view->BufferList()->CellText(1, 16), QString::asprintf("%.2X", image[0x1F]));
    QCOMPARE(bench.ChecksumShown(),
             QString::fromStdString(FormatBufferSum(ComputeBufferSum(wb.buffers, wb.chip))));

    COperationOpener opener(wb, notifier, bench.view.get());
    connect(bench.view.get(), &CTavoloView::OperationRequested, &opener, &COperationOpener::Open);
    bool stopped = true;
    QString status;
    opener.SetRunner([&](COperationDlg& dialog) {
      dialog.show();
      stopped = RunOk(dialog);
      status = Control<QLabel>(&dialog, COperationDlg::kStatusId)->text();
      QCoreApplication::processEvents();
    });
    bench.view->OnCommand(cmd::kProgram);
    QVERIFY(!stopped);
    const std::vector<std::uint8_t> on_chip = emulator.With(1, [](emu::EmulatedProgrammer& p) {
      return std::vector<std::uint8_t>(p.area(emu::Area::kCode).begin(),
                                       p.area(emu::Area::kCode).begin() + 0x100);
    });
    QCOMPARE(on_chip, image);

    std::fill_n(wb.buffers.CodeBuffer.data(), 0x100, std::uint8_t{0});
    bench.view->OnCommand(cmd::kRead);
    QVERIFY(!stopped);
    QCOMPARE(code(), image);
    QCOMPARE(bench.view->BufferList()->CellText(0, 1), QString::asprintf("%.2X", image[0]));

    bench.view->OnCommand(cmd::kVerify);
    QVERIFY(!stopped);
    QCOMPARE(status, QString("Verify Result: Successful! "));
    QVERIFY2(emulator.Violations() == 0, emulator.ViolationReport().c_str());
  }

  void ProgramAsksFirstWhenTheLoadedHexFileWasCutShort() {
    // A HEX file without its end record loads, but Program asks before it
    // writes; "No" leaves the chip untouched, and once the buffer was edited
    // the question is no longer about what would be programmed.
    QTemporaryDir dir;
    EmulatedViewBench emulated(ChipNamed("AT24C02"));
    Workbench& wb = emulated.wb;
    RecordingNotifier& notifier = emulated.notifier;
    ViewBench& bench = emulated.bench;
    const std::vector<std::uint8_t> bytes(0x40, 0x11);
    QByteArray text = HexImage(bytes);
    text.truncate(text.lastIndexOf(":00000001FF"));
    bench.answers << FileDialogChoice{WriteFile(dir, "cut.hex", text), 1};
    bench.drive_load_options = [&](CLoadOptionsDlg& dialog) { Click(&dialog, D::kOkId); };
    bench.view->OnCommand(cmd::kOpenFile);
    QVERIFY(notifier.messages.empty());

    COperationOpener opener(wb, notifier, bench.view.get());
    connect(bench.view.get(), &CTavoloView::OperationRequested, &opener, &COperationOpener::Open);
    int runs = 0;
    opener.SetRunner([&](COperationDlg&) { ++runs; });
    QStringList asked;
    bool answer = false;
    opener.SetProgramQuestion([&](const QString& q) {
      asked << q;
      return answer;
    });
    bench.view->OnCommand(cmd::kProgram);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].contains(QStringLiteral("cut.hex: the Intel HEX file has no end-of-file record")));
    QVERIFY(asked[0].endsWith(QStringLiteral("Program anyway?")));
    QCOMPARE(runs, 0);
    answer = true;
    bench.view->OnCommand(cmd::kProgram);
    QCOMPARE(runs, 1);
    bench.view->OnCommand(cmd::kRead);  // other operations never ask
    QCOMPARE(asked.size(), 2);
    wb.buffers.CodeBuffer.data()[0] = 0x22;
    ShowBufferSum(wb.buffers, wb.chip);
    bench.view->OnCommand(cmd::kProgram);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(runs, 3);
  }

  void SaveAppendsTheExtensionUnlessTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("saved");
    QTest::newRow("hex without extension") << "dump" << 2 << "dump.hex";
    QTest::newRow("hex typed in lower case") << "dump.hex" << 2 << "dump.hex";
    QTest::newRow("binary without extension") << "dump" << 1 << "dump.bin";
  }
  void SaveAppendsTheExtensionUnlessTyped() {
    QFETCH(QString, typed);
    QFETCH(int, filter);
    QFETCH(QString, saved);
    Workbench wb;
    RecordingNotifier notifier;
    ViewBench bench(wb, notifier, test::MakeChip("SMALL", 1, 10, 20));
    for (std::uint8_t i = 0; i < 20; ++i) wb.buffers.CodeBuffer.data()[i] = i;
    bench.answers << FileDialogChoice{bench.dir.filePath(typed), filter};
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(bench.requests.size(), 1);
    QCOMPARE(bench.requests[0].title, QString("CODE_Memory save as: "));
    QCOMPARE(bench.requests[0].filters,
             QStringList({"BIN Files (*.BIN *.bin)", "INTEL_HEX_Files (*.HEX *.hex)"}));
    QVERIFY(bench.requests[0].save);
    const QString path = bench.dir.filePath(saved);
    QCOMPARE(notifier.messages, std::vector<std::string>{"File has been saved to:" + path.toStdString()});
    const QByteArray contents = ReadFile(path);
    if (filter == 2) {
      QVERIFY(contents.startsWith(":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F"));
      QVERIFY(contents.endsWith(":0400100010111213A6\r\n:00000001FF\r\n"));
    } else {
      QCOMPARE(contents.size(), 20);
      QCOMPARE(contents.at(19), char(19));
    }
    QCOMPARE(QDir(bench.dir.path()).entryList({"dump*"}, QDir::Files), QStringList{saved});
  }

  void SaveAsksBeforeReplacingTheFileTheExtensionNames() {
    // The file dialog asked about "dump"; the save writes "dump.hex", which
    // exists, so that name is asked about too and a No keeps the file.
    Workbench wb;
    RecordingNotifier notifier;
    ViewBench bench(wb, notifier, test::MakeChip("SMALL", 1, 10, 16));
    const QString existing = bench.dir.filePath("dump.hex");
    {
      QFile file(existing);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("keep");
    }
    QStringList asked;
    bool answer = false;
    bench.files()->SetOverwriteAsker([&](const QString& path) {
      asked << path;
      return answer;
    });
    bench.answers << FileDialogChoice{bench.dir.filePath("dump"), 2};
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(asked, QStringList{existing});
    QCOMPARE(ReadFile(existing), QByteArray("keep"));
    QVERIFY(notifier.messages.empty());

    answer = true;
    bench.answers << FileDialogChoice{bench.dir.filePath("dump"), 2};
    bench.view->OnCommand(cmd::kSaveFile);
    QVERIFY(ReadFile(existing).startsWith(":020000040000FA"));
    // A name typed with its extension was asked about by the file dialog itself.
    asked.clear();
    bench.answers << FileDialogChoice{existing, 2};
    bench.view->OnCommand(cmd::kSaveFile);
    QVERIFY(asked.isEmpty());
  }

  void SaveTitlesFollowTheAreaAndTheFamily() {
    Workbench wb;
    RecordingNotifier notifier;
    SelectedChip with_data = test::MakeChip("EE", 1, 10, 0x100);
    with_data.data_size = 0x80;
    ViewBench bench(wb, notifier, with_data);
    bench.view->SwitchArea(kAreaData);
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(bench.requests.last().title, QString("DATA Memory save as: "));

    bench.Select(ChipNamed("PIC18F2420"));
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(bench.requests.last().title,
             QString("CODE_Memory save as: (Hex save all to file for Microchip IDE)"));
    wb.LanguageFlag = kLanguageChinese;
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(bench.requests.last().title,
             QString::fromUtf8("程序存储器另存为: (HEX保存全部区域，供Microchip IDE使用)"));
    QCOMPARE(bench.requests.size(), 3);
    QVERIFY(notifier.messages.empty());  // every dialog was cancelled
  }

  void FilterEntriesAreRememberedUntilTheNextChip() {
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    ViewBench bench(wb, notifier, test::MakeChip("SMALL", 1, 10, 16));
    bench.drive_load_options = [](CLoadOptionsDlg& dialog) { dialog.reject(); };
    bench.answers << FileDialogChoice{WriteFile(dir, "a.hex", ":00000001FF\r\n"), 3};
    bench.view->OnCommand(cmd::kOpenFile);
    bench.view->OnCommand(cmd::kOpenFile);  // cancelled
    QCOMPARE(bench.requests.last().filter_index, 3);
    bench.answers << FileDialogChoice{bench.dir.filePath("out"), 2};
    bench.view->OnCommand(cmd::kSaveFile);
    bench.view->OnCommand(cmd::kSaveFile);  // cancelled: nothing new is remembered
    QCOMPARE(bench.requests.last().filter_index, 2);
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(bench.requests.last().filter_index, 2);

    bench.Select(test::MakeChip("OTHER", 1, 10, 32));
    bench.view->OnCommand(cmd::kOpenFile);
    QCOMPARE(bench.requests.last().filter_index, 1);
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(bench.requests.last().filter_index, 1);
  }

  void RealSaveDialogOffersTheFiltersAndForgetsACancel() {
    // The application's own file dialog (non-native): its filters, the
    // entry it starts on, the entry the user picks; a filter picked and then
    // cancelled is not remembered.
    Workbench wb;
    RecordingNotifier notifier;
    ViewBench bench(wb, notifier, test::MakeChip("SMALL", 1, 10, 16));
    bench.files()->SetPathAsker({});
    QStringList filters;
    QString first_filter;
    bool native = true;
    std::function<void(QFileDialog&)> act;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      filters = dialog->nameFilters();
      first_filter = dialog->selectedNameFilter();
      native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
      act(*dialog);
    });
    poll.start(10);

    act = [&](QFileDialog& dialog) {
      dialog.selectNameFilter(filters.value(1));
      dialog.selectFile(bench.dir.filePath("dump"));
      static_cast<QDialog&>(dialog).accept();  // what the Save button does
    };
    bench.view->OnCommand(cmd::kSaveFile);
    QVERIFY(!native);
    QCOMPARE(filters, QStringList({"BIN Files (*.BIN *.bin)", "INTEL_HEX_Files (*.HEX *.hex)"}));
    QCOMPARE(first_filter, filters.value(0));
    QCOMPARE(bench.files()->SaveFilterIndex(), 2);
    QVERIFY(ReadFile(bench.dir.filePath("dump.hex")).endsWith(":00000001FF\r\n"));

    act = [&](QFileDialog& dialog) {
      dialog.selectNameFilter(filters.value(0));
      dialog.reject();
    };
    bench.view->OnCommand(cmd::kSaveFile);
    QCOMPARE(first_filter, filters.value(1));
    QCOMPARE(bench.files()->SaveFilterIndex(), 2);
    QCOMPARE(notifier.messages.size(), std::size_t{1});
  }

  void JedecFilesOfProgrammableLogic_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("fuse_10");
    const QByteArray good =
        "\x02\r\nDevice: GAL16V8\r\n*QF2194*F0*G0*L00010 1111*\r\n*C0004*\r\n\x03"
        "0000";
    QTest::newRow("security fuse ticks the box") << good << true << "" << true << 1;
    QTest::newRow("no box: the fuse map alone") << good << false << "" << false << 1;
    QTest::newRow("blank before the fuse number")
        << QByteArray("*F1*L 00010 0000*") << true << "File format error!..." << false << 1;
    // Followed by the file and the reason.
    QTest::newRow("no such file") << QByteArray() << true << "File open error! %1: No such file or directory"
                                  << false << 0;
    QTest::newRow("a folder") << QByteArray("/") << true << "File open error! %1: Is a directory" << false
                              << 0;
  }
  void JedecFilesOfProgrammableLogic() {
    // A programmable-logic chip opens JEDEC files without the load-options
    // dialog; what parsed before an error stays and the list is refreshed.
    QFETCH(QByteArray, contents);
    QFETCH(bool, box);
    QFETCH(QString, message);
    QFETCH(bool, ticked);
    QFETCH(int, fuse_10);
    QTemporaryDir dir;
    Workbench wb;
    RecordingNotifier notifier;
    const SelectedChip gal = ChipNamed("GAL16V8B");
    QVERIFY(IsPldProtocol(gal.protocol));
    ViewBench bench(wb, notifier, gal);
    QCheckBox* protect = nullptr;
    if (box) {
      protect = qobject_cast<QCheckBox*>(FindControl(bench.view.get(), kProtectChipBox));  // the view's own
      QVERIFY(protect != nullptr);
      protect->setChecked(false);
    }
    QString path = contents.isEmpty() ? dir.filePath("missing.jed") : WriteFile(dir, "map.jed", contents);
    if (contents == "/") {
      path = dir.filePath("folder.jed");
      QVERIFY(QDir(dir.path()).mkdir("folder.jed"));
    }
    bench.answers << FileDialogChoice{path, 1};
    std::fill_n(wb.buffers.CodeBuffer.data(), wb.chip.code_size, std::uint8_t{0});
    bench.view->OnCommand(cmd::kOpenFile);
    QCOMPARE(bench.requests[0].filters, QStringList{"JED Files (*.JED *.jed)"});
    QCOMPARE(bench.load_dialogs, 0);
    if (message.contains(QStringLiteral("%1"))) message = message.arg(path);
    QCOMPARE(notifier.messages, message.isEmpty() ? std::vector<std::string>{}
                                                  : std::vector<std::string>{message.toStdString()});
    if (protect != nullptr) QCOMPARE(protect->isChecked(), ticked);
    QCOMPARE(int(wb.buffers.CodeBuffer.data()[10]), fuse_10);
    QCOMPARE(int(wb.buffers.CodeBuffer.data()[14]), message.isEmpty() ? 0 : fuse_10);
    QCOMPARE(wb.buffers.BufferSum, ComputeBufferSum(wb.buffers, wb.chip));
    QCOMPARE(bench.ChecksumShown(),
             QString::fromStdString(FormatBufferSum(ComputeBufferSum(wb.buffers, wb.chip))));
  }

  void ProtectedProjectRefusesOpenAndSave() {
    Workbench wb;
    RecordingNotifier notifier;
    ViewBench bench(wb, notifier, test::MakeChip("SMALL", 1, 10, 16));
    wb.ProjectOpen = wb.ProjectProtected = true;
    bench.view->OnCommand(cmd::kOpenFile);
    bench.view->OnCommand(cmd::kSaveFile);
    QVERIFY(bench.requests.isEmpty());
    QCOMPARE(notifier.messages,
             std::vector<std::string>(2, "The project is protected, this Operation is disable!"));
    // An open project without protection may load and save.
    wb.ProjectProtected = false;
    bench.view->OnCommand(cmd::kOpenFile);
    QCOMPARE(bench.requests.size(), 1);
  }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
