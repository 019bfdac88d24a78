// The link failing in the middle of an operation, in the real window: the main
// frame, its view and the modal operation dialog, over a running brenvo-emu on
// a real socket in a temporary device directory. Unplug, a silent programmer
// (timeout), a programmer that vanishes by itself and a tripped overcurrent
// protection, each at the first, a middle and the last block of Program,
// Verify and Read. Every run ends stopped with the failure's texts in the
// status line and the log; a failed read is reported as "Read Error
// Code:(%d)!" from the user-interface thread; the window keeps serving events
// while the worker waits on the link; and after the programmer is back a Read
// ID works. Also built and run with ThreadSanitizer (label tsan).
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/link/device_link.h"
#include "core/link/identity.h"
#include "core/operations/operation_texts.h"
#include "core/shell/command_ids.h"
#include "core/workbench.h"
#include "emu_process.h"
#include "emulator/emulator_server.h"
#include "gui/operations/operation_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/message_box_notifier.h"
#include "gui/shell/tavolo_view.h"

using namespace brenvo;
using namespace brenvo::gui;

namespace {

// 64 KiB: 64 read blocks of 1 KiB, 256 pages of 256 bytes; it has an ID.
constexpr const char* kChipName = "SST27SF512";
constexpr int kReadBlocks = 64;
constexpr int kPages = 256;
constexpr std::pair<const char*, int> kReadPositions[] = {
    {"first", 0}, {"middle", kReadBlocks / 2}, {"last", kReadBlocks - 1}};
constexpr int kEventTimeoutMs = 10000;
// Generous bounds that only a hang can break: the longest wait of a run is
// one 5 s reply time-out, and the window must never stop serving events for
// anything like that long.
constexpr qint64 kRunLimitMs = 20000;
constexpr qint64 kEventGapLimitMs = 3000;

// The real socket transport with a hand on the emulator: on the n-th command
// of one code since it was armed, the emulator is told `control` before the
// command goes out, so a fault lands exactly on that block. Commands without
// a reply (pages) are streamed ahead of the emulator, so it is first let
// catch up with what was sent. For a programmer that vanishes after the
// block, the send returns only once it has gone, so the next command meets
// the loss, as it would behind a real cable.
class FaultAtBlock final : public Transport {
 public:
  FaultAtBlock(std::shared_ptr<Transport> inner, std::filesystem::path devices)
      : inner_(std::move(inner)), devices_(std::move(devices)) {}

  void Arm(std::uint8_t code, int index, std::string control, bool wait_until_gone) {
    std::lock_guard lock(mutex_);
    code_ = code;
    index_ = index;
    seen_ = 0;
    control_ = std::move(control);
    wait_until_gone_ = wait_until_gone;
    fired_ = false;
    answer_.clear();
  }
  bool Fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
  }
  std::string Answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
  }

  int Enumerate(std::vector<std::string>& paths, std::size_t limit) override {
    return inner_->Enumerate(paths, limit);
  }
  int Open(const std::string& path, int& error) override { return inner_->Open(path, error); }
  void Close(int handle) override { inner_->Close(handle); }
  bool Write(int handle, std::span<const std::uint8_t> block, int& error) override {
    bool wait = false;
    {
      std::lock_guard lock(mutex_);
      if (!control_.empty() && !fired_ && !block.empty() && block[0] == code_ && seen_++ == index_) {
        fired_ = true;
        WaitUntilRead(handle);
        emu::SendControl(devices_, control_, &answer_);
        wait = wait_until_gone_;
      }
    }
    const bool sent = inner_->Write(handle, block, error);
    for (int i = 0; wait && i < 1000 && std::filesystem::exists(devices_ / "emu-01"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return sent;
  }
  int Read(int handle, std::span<std::uint8_t> buffer, std::uint32_t timeout_ms, int& error) override {
    return inner_->Read(handle, buffer, timeout_ms, error);
  }
  std::unique_ptr<DeviceWatch> Watch() override { return inner_->Watch(); }

 private:
  // The socket transport's handle is the socket: the emulator has read every
  // command once none is left in the socket's queue.
  static void WaitUntilRead(int handle) {
    int queued = 0;
    for (int i = 0; i < 5000 && ::ioctl(handle, SIOCOUTQ, &queued) == 0 && queued > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::shared_ptr<Transport> inner_;
  std::filesystem::path devices_;
  mutable std::mutex mutex_;
  std::uint8_t code_ = 0;
  int index_ = 0;
  int seen_ = 0;
  std::string control_;
  bool wait_until_gone_ = false;
  bool fired_ = false;
  std::string answer_;
};

// The application's message boxes, with a note of each text and of whether it
// was asked for on the user-interface thread. The boxes are real; the test
// closes them as they come.
class WatchedNotifier final : public Notifier {
 public:
  void ShowMessage(std::string_view text) override {
    {
      std::lock_guard lock(mutex_);
      messages_.emplace_back(text);
      if (QThread::currentThread() != qApp->thread()) ++off_thread_;
    }
    boxes_.ShowMessage(text);
  }
  void Beep() override { boxes_.Beep(); }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }
  int off_thread() {
    std::lock_guard lock(mutex_);
    return off_thread_;
  }

 private:
  MessageBoxNotifier boxes_;
  std::mutex mutex_;
  std::vector<std::string> messages_;
  int off_thread_ = 0;
};

// Qt's own complaints about objects used across threads.
std::atomic<int> g_thread_warnings{0};
QtMessageHandler g_previous_handler = nullptr;
void CatchThreadWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("thread"), Qt::CaseInsensitive)) ++g_thread_warnings;
  if (g_previous_handler != nullptr) g_previous_handler(type, context, text);
}

// One emulated programmer with the chip in its socket and the main window on
// it, as main() starts them; home and device directory are temporary.
struct Bench {
  test::TempDir home;
  std::filesystem::path devices = home.path() / "programmers";
  std::unique_ptr<test::EmuProcess> emu;
  Workbench workbench;
  WatchedNotifier notifier;
  std::shared_ptr<FaultAtBlock> link;
  std::unique_ptr<Catalogue> catalogue;
  std::unique_ptr<CMainFrame> frame;
  QTimer box_closer;
  QStringList boxes_on_other_threads;

  Bench() {
    qputenv("BRENVO_HOME", QByteArray::fromStdString(home.path().string()));
    qputenv("BRENVO_DEVICE_DIR", QByteArray::fromStdString(devices.string()));
    std::filesystem::create_directories(devices);
    emu = std::make_unique<test::EmuProcess>(devices, std::vector<std::string>{"--chip", kChipName});
    link = std::make_shared<FaultAtBlock>(MakeSocketTransport(devices.string()), devices);
    workbench.programmers.transport = link;
    workbench.programmers.notifier = &notifier;
    catalogue = Catalogue::Load(notifier, kLanguageEnglish);
    frame = std::make_unique<CMainFrame>(workbench, catalogue.get(), notifier, home.path(), devices);
    frame->show();
    frame->OnDeviceEvent();
    frame->View()->InitialUpdate();
    // Every message box is answered as soon as it shows.
    QObject::connect(&box_closer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) continue;
        if (box->thread() != qApp->thread()) boxes_on_other_threads << box->text();
        box->done(QMessageBox::Ok);
      }
    });
    box_closer.start(20);
  }
  ~Bench() {
    frame.reset();
    emu.reset();
  }

  bool SelectChip() {
    if (!catalogue) return false;
    std::string error;
    const auto where = catalogue->FindChip(kChipName, &error);
    if (!where) return false;
    workbench.settings.selected_mfc = where->mfc;
    workbench.settings.selected_chip = where->chip;
    frame->View()->ApplyChipChange(false);
    return workbench.chip.code_size == kReadBlocks * 1024u;
  }
  // Buffers without a 0xFF byte, so no page is skipped.
  void FillBuffers() {
    std::uint8_t* code = workbench.buffers.CodeBuffer.data();
    for (std::uint32_t i = 0; i < workbench.chip.code_size; ++i)
      code[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0x7F);
    ShowBufferSum(workbench.buffers, workbench.chip);
    frame->View()->RefreshBufferView();
  }
  QString PaneLabel() const {
    return qobject_cast<QLabel*>(FindControl(frame.get(), CMainFrame::kInterfacePaneId))->text();
  }
  bool Connected() const { return workbench.programmers.IsOpen(1) && PaneLabel().contains("Corvel"); }
  bool Control(const std::string& line) {
    std::string answer;
    return emu::SendControl(devices, line, &answer);
  }
};

struct RunResult {
  bool dialog_found = false;
  bool finished = false;
  bool stopped = false;
  QString status;
  QStringList log;
  qint64 elapsed_ms = 0;
  qint64 longest_gap_ms = 0;
};

// Gives the command as the user would (the toolbar action), then, inside the
// modal dialog's own event loop, clicks OK, waits for the end and leaves
// with Cancel. `arm` runs just before OK.
RunResult RunThroughTheDialog(Bench& b, int command, std::function<void()> arm) {
  // Shared with the script, which outlives this call when no dialog opens.
  auto shared = std::make_shared<RunResult>();
  QTimer::singleShot(0, [shared, arm = std::move(arm)] {
    RunResult& result = *shared;
    auto* dialog = qobject_cast<COperationDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    result.dialog_found = true;
    QSignalSpy finished(dialog, &COperationDlg::OperationFinished);
    // The window's pulse: the longest time between two turns of its event loop.
    QElapsedTimer since_tick;
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout,
                     [&] { result.longest_gap_ms = std::max(result.longest_gap_ms, since_tick.restart()); });
    if (arm) arm();
    QElapsedTimer clock;
    clock.start();
    since_tick.start();
    pulse.start(20);
    qobject_cast<QPushButton*>(FindControl(dialog, COperationDlg::kOkId))->click();
    result.finished = finished.count() > 0 || finished.wait(static_cast<int>(kRunLimitMs));
    pulse.stop();
    result.longest_gap_ms = std::max(result.longest_gap_ms, since_tick.elapsed());
    result.elapsed_ms = clock.elapsed();
    if (result.finished) result.stopped = finished.first().first().toBool();
    result.status = qobject_cast<QLabel*>(FindControl(dialog, COperationDlg::kStatusId))->text();
    auto* log = qobject_cast<QListWidget*>(FindControl(dialog, COperationDlg::kLogId));
    for (int i = 0; i < log->count(); ++i) result.log << log->item(i)->text();
    if (result.finished) {
      qobject_cast<QPushButton*>(FindControl(dialog, COperationDlg::kCancelId))->click();
    } else {
      dialog->done(QDialog::Rejected);  // the dialog's end stops the worker
    }
  });
  b.frame->Command(command)->trigger();
  return *shared;
}

QString TransferFailed(OperationTextId step) {
  return QString("Transfer failed: ") + OperationText(step, kLanguageEnglish);
}
QString ReadError(int error) { return QString::fromStdString(Format("Read Error Code:(%d)!", error)); }

// The table's columns, shared by the three operations.
void Columns() {
  QTest::addColumn<QString>("fault");    // what the emulator is told at the block
  QTest::addColumn<int>("block");        // which block of the operation's loop
  QTest::addColumn<QString>("status");   // the status line at the end
  QTest::addColumn<QString>("message");  // the message box shown, if any
}

void AddRow(const char* fault, const char* where, int block, const QString& status,
            const QString& message = {}) {
  QTest::addRow("%s at the %s block (%d)", fault, where, block)
      << QString(fault) << block << status << message;
}

}  // namespace

class OperationFaultsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(std::filesystem::exists(test::EmulatorBinary()), "brenvo-emu is not built");
    g_previous_handler = qInstallMessageHandler(CatchThreadWarnings);
    bench_ = std::make_unique<Bench>();
    QVERIFY(bench_->emu->running());
    QVERIFY2(bench_->SelectChip(), "the catalogue has no SST27SF512");
    QTRY_VERIFY_WITH_TIMEOUT(bench_->Connected(), kEventTimeoutMs);
    // The ID a healthy programmer reads, for the Read ID after every fault.
    bench_->frame->Command(cmd::kReadId)->trigger();
    healthy_id_ = bench_->frame->View()->ChipIdText();
    QVERIFY(!healthy_id_.isEmpty());
    QCOMPARE(bench_->notifier.Take(), std::vector<std::string>{});
  }
  // A failed row leaves the programmer as the next row expects it.
  void cleanup() { Restore(); }

  void cleanupTestCase() {
    bench_.reset();
    qInstallMessageHandler(g_previous_handler);
    QCOMPARE(g_thread_warnings.load(), 0);
  }

  void Read_data() {
    Columns();
    const QString failed = TransferFailed(texts::kReadingCode);
    for (const auto& [where, block] : kReadPositions) {
      AddRow("unplug", where, block, failed);  // the block's command cannot go out
      AddRow("timeout", where, block, failed, ReadError(ETIMEDOUT));
      AddRow("vanish=1", where, block, failed, ReadError(ECONNRESET));  // gone before it answers
      // Found at the next status poll (blocks 0, 20, 40, 60) or at the re-open after the area.
      AddRow("overcurrent-transfer=1", where, block, kOvercurrentText.en);
    }
  }
  void Read() { RunRow(cmd::kRead, 0x21, "Read Stpped!"); }

  void Program_data() {
    Columns();
    const QString failed = TransferFailed(texts::kProgrammingCode);
    const QString gone = kDeviceNotAvailableText.en;
    // Pages are sent without a reply; the status is polled after pages 0, 20,
    // 40 ... and at the re-open after the last page, so what a fault leaves
    // shows at the next poll or page.
    AddRow("unplug", "first", 0, failed);
    AddRow("unplug", "middle", 130, failed);
    AddRow("unplug", "last", kPages - 1, failed);
    AddRow("timeout", "first", 0, gone, ReadError(ETIMEDOUT));
    AddRow("timeout", "middle", 130, gone, ReadError(ETIMEDOUT));
    AddRow("timeout", "last", kPages - 1, gone, ReadError(ETIMEDOUT));
    AddRow("vanish=1", "first", 0, gone, ReadError(ECONNRESET));  // the poll after page 0 finds it gone
    AddRow("vanish=1", "middle", 130, failed);                    // page 131 cannot go out
    AddRow("vanish=1", "last", kPages - 1, gone, ReadError(ECONNRESET));  // the re-open finds it gone
    AddRow("overcurrent-transfer=1", "first", 0, kOvercurrentText.en);
    AddRow("overcurrent-transfer=1", "middle", 130, kOvercurrentText.en);
    AddRow("overcurrent-transfer=1", "last", kPages - 1, kOvercurrentText.en);
  }
  void Program() {
    bench_->FillBuffers();
    RunRow(cmd::kProgram, 0x20, "Programming Stopped! ");
  }

  void Verify_data() {
    Columns();
    const QString failed = TransferFailed(texts::kVerifyingCode);
    for (const auto& [where, block] : kReadPositions) {
      AddRow("unplug", where, block, failed);
      AddRow("timeout", where, block, failed, ReadError(ETIMEDOUT));
      AddRow("vanish=1", where, block, failed, ReadError(ECONNRESET));
      AddRow("overcurrent-transfer=1", where, block,
             kOvercurrentText.en);  // found at the re-open after the area
    }
  }
  void Verify() {
    // The chip holds the buffers first, so Verify meets no difference before the fault.
    Bench& b = *bench_;
    b.FillBuffers();
    const RunResult clean = RunThroughTheDialog(b, cmd::kProgram, {});
    QVERIFY(clean.finished);
    QVERIFY2(!clean.stopped, qPrintable(clean.status));
    RunRow(cmd::kVerify, 0x21, nullptr);
  }

 private:
  // No fault, the programmer plugged in and the window connected to it.
  bool Restore() {
    Bench& b = *bench_;
    b.link->Arm(0, 0, {}, false);
    b.Control("1 clear");
    if (!std::filesystem::exists(b.devices / "emu-01")) {
      // The window first sees the unplug, then the plug.
      if (!QTest::qWaitFor([&] { return !b.workbench.programmers.IsOpen(1); }, kEventTimeoutMs)) return false;
      b.Control("1 plug");
    }
    return QTest::qWaitFor([&] { return b.Connected(); }, kEventTimeoutMs);
  }

  // One row: the fault at its block, the run's end and texts, the programmer
  // back, and a Read ID that works.
  void RunRow(int command, std::uint8_t block_code, const char* stop_line) {
    QFETCH(QString, fault);
    QFETCH(int, block);
    QFETCH(QString, status);
    QFETCH(QString, message);
    Bench& b = *bench_;
    QVERIFY(b.Connected());
    const std::string control = fault == "unplug" ? "1 unplug" : "1 fault " + fault.toStdString();

    const bool vanish = fault.startsWith("vanish");
    const RunResult run =
        RunThroughTheDialog(b, command, [&] { b.link->Arm(block_code, block, control, vanish); });
    QVERIFY(run.dialog_found);
    QVERIFY2(b.link->Fired(), "the operation never reached the block");
    QVERIFY2(b.link->Answer().rfind("ok", 0) == 0, b.link->Answer().c_str());
    QVERIFY2(run.finished, qPrintable(run.status));
    QVERIFY(run.stopped);
    QCOMPARE(run.status, status);
    if (stop_line != nullptr) QCOMPARE(run.log.value(run.log.size() - 1), QString(stop_line));
    QVERIFY2(run.elapsed_ms < kRunLimitMs, qPrintable(QString::number(run.elapsed_ms)));
    QVERIFY2(run.longest_gap_ms < kEventGapLimitMs, qPrintable(QString::number(run.longest_gap_ms)));
    // The read error was shown once, from the window's thread, and never by the worker.
    const std::vector<std::string> expected =
        message.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{message.toStdString()};
    QCOMPARE(b.notifier.Take(), expected);
    QCOMPARE(b.notifier.off_thread(), 0);
    QCOMPARE(b.boxes_on_other_threads, QStringList());

    // The programmer back as it was, and the window still at the user's service.
    QVERIFY(Restore());
    b.frame->View()->ApplyChipChange(false);  // hides the last ID shown
    QCOMPARE(b.frame->View()->ChipIdText(), QString());
    b.frame->Command(cmd::kReadId)->trigger();
    QCOMPARE(b.frame->View()->ChipIdText(), healthy_id_);
    QCOMPARE(b.notifier.Take(), std::vector<std::string>{});
    // Whatever failed, every command that reached the programmer was one it takes.
    QCOMPARE(b.emu->ProtocolReport(), std::string());
  }

  std::unique_ptr<Bench> bench_;
  QString healthy_id_;
};

QTEST_MAIN(OperationFaultsTest)
#include "operation_faults_test.moc"
